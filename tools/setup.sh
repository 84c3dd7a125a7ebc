#!/usr/bin/env bash
# Installs every Debian package the project needs: to build and run the game, and with --tests
# also to test it. Safe to run twice: apt skips what is already there.
# Usage: tools/setup.sh [--tests]
set -euo pipefail

# Building and running the game (GoogleTest and Google Benchmark too: the developers' presets
# configure the tests, though the game alone builds without them).
packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev libogg-dev
  libbullet-dev libstb-dev libfontconfig-dev zlib1g-dev
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgles2
  nlohmann-json3-dev libglm-dev libfmt-dev libspdlog-dev libcli11-dev
  libsqlite3-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-nanum fontconfig help2man
)
# Testing it: a display server for the window tests, pictures, the package's checkers, and the
# score server's libraries and the PostgreSQL its tests start (the server is built only where
# its libraries are found).
test_packages=(
  xvfb xauth imagemagick xdotool
  appstream desktop-file-utils dpkg-dev binutils lintian man-db
  postgresql libpqxx-dev libcpp-httplib-dev
)
if [ "${1:-}" = "--tests" ]; then packages+=("${test_packages[@]}"); fi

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
