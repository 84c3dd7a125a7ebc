#!/usr/bin/env bash
# Sets up, builds and starts the game in a window. It builds the game alone (its asset generators
# included; the tests and benchmarks are built by tools/test.sh). Extra arguments go to the game
# (e.g. --headless, --lang ko, --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
cmake --preset release
cmake --build --preset release --target spindrel
exec ./build/release/spindrel "$@"
