#!/usr/bin/env bash
# Builds the game and starts it. Extra arguments go to the game (see `tidewing --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tidewing -j "$(nproc)"
exec build/default/bin/tidewing "$@"
