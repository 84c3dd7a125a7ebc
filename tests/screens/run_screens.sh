#!/usr/bin/env bash
# Renders a scenario off-screen and compares every PNG it writes with the reference of the same
# name in tests/screens/reference, with a tolerance (software GL on another machine may differ
# in a few edge pixels). SPINDREL_UPDATE_REFERENCE=1 writes the references instead.
# Usage: run_screens.sh SPINDREL SCENARIO [GAME OPTIONS...]
set -euo pipefail
exe="$1"; scn="$2"; shift 2
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/shots"
exe="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"; scn="$(cd "$(dirname "$scn")" && pwd)/$(basename "$scn")"
# The signed-in line names the player and the leaderboard shows a date: the same ones on every
# machine and every day.
( cd "$work/shots" && LP_NUM_THREADS=1 "$exe" --offscreen --seed 1 --data-dir "$work/data" \
    --outside auth.userName=Player --outside auth.userId=0123456789abcdef0123456789ab \
    --outside games.date=2026-12-23 --scenario "$scn" "$@" ) \
  || { echo "the scenario failed"; exit 1; }
status=0
for shot in "$work"/shots/*.png; do
  name="$(basename "$shot")"
  ref="$here/reference/$name"
  if [ "${SPINDREL_UPDATE_REFERENCE:-0}" = 1 ]; then
    cp "$shot" "$ref"; echo "updated $ref"; continue
  fi
  [ -f "$ref" ] || { echo "no reference for $name"; status=1; continue; }
  # Pixels that differ by more than 8% of full scale; at most 0.5% of the picture may.
  differing=$(compare -metric AE -fuzz 8% "$shot" "$ref" null: 2>&1 || true)
  total=$(identify -format "%[fx:w*h]" "$ref")
  echo "$name: $differing of $total pixels differ"
  awk -v d="$differing" -v t="$total" 'BEGIN { exit !(d + 0 <= t * 0.005) }' || {
    cp "$shot" "/tmp/spindrel-$name"; echo "  too many; the new picture is /tmp/spindrel-$name"; status=1; }
done
exit $status
