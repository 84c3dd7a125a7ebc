#!/usr/bin/env bash
# Runs one scenario headless on a fresh data folder: run_scenario.sh EXECUTABLE FILE [ARGS...]
# Extra arguments go to the game (e.g. --screen 1080x1920, --seed 7).
set -u
exe="$1"; scn="$2"; shift 2
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
"$exe" --headless --seed 1 --data-dir "$data" --scenario "$scn" "$@"
