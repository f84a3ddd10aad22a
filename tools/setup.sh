#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and play. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format python3 file
  libglm-dev nlohmann-json3-dev libsqlite3-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev librecast-dev
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libimgui-dev libstb-dev
  libtinygltf-dev libmeshoptimizer-dev
  xvfb xauth
  help2man desktop-file-utils appstream
  sox libsox-fmt-base
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
