#!/usr/bin/env bash
# Runs one scenario headless on a fresh data folder: run_scenario.sh EXECUTABLE FILE [ARGS...]
# Extra arguments go to the game (e.g. --screen 1080x1920, --seed 7 instead of the seed 1).
# Every run the scenario played is then played back from its replay (replay_check, built beside
# the game) and must score what it scored.
# Lines "#log: PATTERN" and "#nolog: PATTERN" of the scenario check the run's log afterwards.
set -u
exe="$1"; scn="$2"; shift 2
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
seed=(--seed 1)  # unless the arguments name one
for a in "$@"; do [ "$a" = --seed ] && seed=(); done
"$exe" --headless "${seed[@]}" --data-dir "$data" --scenario "$scn" "$@"
status=$?
# A line "#log: PATTERN" in the scenario asks for a line of the run's log matching the extended
# regular expression PATTERN (e.g. "#log: \[error\] Not ready Ads$"); "#nolog: PATTERN" for none.
while IFS= read -r line; do
  case "$line" in
    "#log: "*) want="${line#\#log: }"
      if ! grep -qE -- "$want" "$data/spindrel.log"; then echo "FAIL $scn: no log line matches '$want'"; [ $status = 0 ] && status=1; fi ;;
    "#nolog: "*) want="${line#\#nolog: }"
      if grep -qE -- "$want" "$data/spindrel.log"; then echo "FAIL $scn: a log line matches '$want'"; grep -E -- "$want" "$data/spindrel.log" | head -3; [ $status = 0 ] && status=1; fi ;;
  esac
done < "$scn"
check="$(dirname "$exe")/replay_check"
if [ $status -eq 0 ] && [ -x "$check" ] && compgen -G "$data/replays/run-*.sprp" > /dev/null; then
  "$check" "$data"/replays/run-*.sprp || { echo "FAIL: a run of $scn does not play back to its result"; exit 1; }
fi
exit $status
