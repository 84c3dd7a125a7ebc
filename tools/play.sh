#!/usr/bin/env bash
# Sets up, builds and starts the game in a window. Extra arguments go to the game
# (e.g. --headless, --lang ko, --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/spindrel "$@"
