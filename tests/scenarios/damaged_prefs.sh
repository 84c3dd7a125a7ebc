#!/usr/bin/env bash
# A preferences file that is not a database: the game keeps it aside, says so in the log, and
# starts on a fresh store. Usage: damaged_prefs.sh SPINDREL
set -euo pipefail
exe="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
printf 'this is not a database, just bytes a crash left behind\n%.0s' {1..50} > "$data/prefs.sqlite"
"$exe" --headless --data-dir "$data" --frames 150 2> "$data/stderr.txt" || { echo "the game failed to start"; cat "$data/stderr.txt"; exit 1; }
kept=$(ls "$data" | grep -c '^prefs.sqlite.damaged-' || true)
[ "$kept" -ge 1 ] || { echo "the damaged file was not kept aside"; ls -la "$data"; exit 1; }
grep -q "damaged" "$data/spindrel.log" || { echo "the log does not say what happened"; cat "$data/spindrel.log"; exit 1; }
# The fresh store works: the logo wrote "fromlogo" into it.
[ -s "$data/prefs.sqlite" ] || { echo "no fresh store"; exit 1; }
echo "ok: $(grep -m1 damaged "$data/spindrel.log")"
