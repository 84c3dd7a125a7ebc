#!/usr/bin/env bash
# Runs one scenario headless on a fresh data folder: run_scenario.sh EXECUTABLE FILE [ARGS...]
# Extra arguments go to the game (e.g. --screen 1080x1920, --seed 7 instead of the seed 1).
# Every run the scenario played is then played back from its replay (replay_check, built beside
# the game) and must score what it scored.
set -u
exe="$1"; scn="$2"; shift 2
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
seed=(--seed 1)  # unless the arguments name one
for a in "$@"; do [ "$a" = --seed ] && seed=(); done
"$exe" --headless "${seed[@]}" --data-dir "$data" --scenario "$scn" "$@"
status=$?
check="$(dirname "$exe")/replay_check"
if [ $status -eq 0 ] && [ -x "$check" ] && compgen -G "$data/replays/run-*.sprp" > /dev/null; then
  "$check" "$data"/replays/run-*.sprp || { echo "FAIL: a run of $scn does not play back to its result"; exit 1; }
fi
exit $status
