#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run twice: apt skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev libogg-dev
  libbullet-dev libstb-dev libfontconfig-dev
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgles2
  nlohmann-json3-dev libglm-dev libfmt-dev libspdlog-dev libcli11-dev
  libsqlite3-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-nanum fontconfig xvfb xauth imagemagick xdotool
  appstream desktop-file-utils dpkg-dev binutils
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
