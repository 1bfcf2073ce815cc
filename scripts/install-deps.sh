#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# Idempotent and non-interactive: it only touches apt when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libegl-dev libgl-dev libstb-dev
  libbullet-dev libopenal-dev libsndfile1-dev libimgui-dev
  fonts-dejavu-core nlohmann-json3-dev libcli11-dev libfmt-dev libglm-dev
  libbenchmark-dev googletest libgtest-dev libgmock-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
