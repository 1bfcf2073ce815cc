#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
#   scripts/test.sh            the default (release with debug info) build
#   scripts/test.sh asan       the AddressSanitizer + UndefinedBehaviorSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
werror=()
if [ "${CI:-}" = "true" ]; then werror=(-DTIDEWING_WERROR=ON); fi
cmake --preset "$preset" "${werror[@]}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
# Rendering tests get a real GL context without a display.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ctest --preset "$preset" -j "$(nproc)"
