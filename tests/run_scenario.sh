#!/usr/bin/env bash
# Runs one scenario headless on a fresh data folder: run_scenario.sh EXECUTABLE FILE [ARGS...]
# Extra arguments go to the game (e.g. --screen 1080x1920, --seed 7 instead of the seed 1).
set -u
exe="$1"; scn="$2"; shift 2
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
seed=(--seed 1)  # unless the arguments name one
for a in "$@"; do [ "$a" = --seed ] && seed=(); done
"$exe" --headless "${seed[@]}" --data-dir "$data" --scenario "$scn" "$@"
