#!/usr/bin/env bash
# Sets up, builds and runs every test: unit tests, scenario tests, screenshot tests.
# Usage: tools/test.sh [release|debug|asan]   (default: release)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
./tools/setup.sh --tests
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
