#!/usr/bin/env bash
# The data folder shared or unusable: a second copy of the game is refused while the first keeps
# its values; a read-only folder at launch keeps what is earned meanwhile and saves it once the
# folder can be written. Usage: data_folder.sh SPINDREL
set -u
exe="$1"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  chattr -i "$work/ro" 2>/dev/null; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"
}
trap cleanup EXIT
[ -n "${KEEP:-}" ] && trap - EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The value under KEY in the store of folder DIR as another process reads it ("" when absent).
raw() {
  python3 - "$1/prefs.sqlite" "$2" <<'PY' 2>/dev/null
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
row = db.execute("SELECT value FROM prefs WHERE key = ?", (sys.argv[2],)).fetchone()
print(row[0] if row else "")
PY
}
# Waits up to 30 s for COMMAND to succeed.
wait_for() {
  for _ in $(seq 300); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
scn() { printf '%s\n' "$2" > "$work/$1.scn"; echo "$work/$1.scn"; }
game() { timeout 120 "$exe" --headless --seed 1 "$@"; }

# --- A second copy on one data folder ---
mkdir -p "$work/shared"
"$exe" --headless --seed 1 --data-dir "$work/shared" --scenario "$(scn first 'set pref.coin 600
frames 1000000')" > "$work/first.out" 2>&1 &
pids+=($!)
wait_for '[ "$(raw "$work/shared" coin)" = 600 ]' || fail "the first copy did not save its coins"
game --data-dir "$work/shared" --scenario "$(scn second 'set pref.coin 100')" > "$work/second.out" 2>&1
status=$?
[ "$status" = 2 ] || fail "the second copy ran (status $status): $(cat "$work/second.out")"
[ "$(wc -l < "$work/second.out")" = 1 ] || fail "the refusal is not one line: $(cat "$work/second.out")"
grep -q "another copy of Spindrel is running on the data folder $work/shared" "$work/second.out" ||
  fail "the refusal does not say why: $(cat "$work/second.out")"
echo "second copy: status $status, $(cat "$work/second.out")"
[ "$(raw "$work/shared" coin)" = 600 ] || fail "the second copy changed the first one's coins"
kill -9 "${pids[0]}"
wait "${pids[0]}" 2>/dev/null
game --data-dir "$work/shared" --scenario "$(scn check 'expect pref.coin == 600')" > "$work/check.out" 2>&1 ||
  fail "after the first copy, the coins read $(grep -o 'pref.coin = [-0-9]*' "$work/check.out")"
echo "the first copy's 600 coins kept"

# --- A read-only data folder at launch ---
mkdir -p "$work/ro"
game --data-dir "$work/ro" --scenario "$(scn earn 'set pref.coin 600')" > /dev/null 2>&1 || fail "first run failed"
if chattr +i "$work/ro" 2>/dev/null; then unlock() { chattr -i "$work/ro"; }
elif [ "$(id -u)" != 0 ]; then chmod 0500 "$work/ro"; unlock() { chmod 0700 "$work/ro"; }
else echo "skipped: cannot make a folder read-only here"; exit 77; fi
"$exe" --headless --seed 1 --data-dir "$work/ro" --scenario "$(scn more 'expect pref.coin == 600
set pref.coin 650
frames 1000000')" > "$work/ro.out" 2>&1 &
pids+=($!)
wait_for 'grep -q "cannot open .* for writing" "$work/ro.out"' || fail "no word of the read-only store: $(cat "$work/ro.out")"
sleep 1  # the scenario's first lines run
grep -q "FAIL" "$work/ro.out" && fail "the saved coins did not read at launch: $(grep FAIL "$work/ro.out")"
grep -q "cannot open .* for writing" "$work/ro.out" || fail "the store did not say it cannot write: $(cat "$work/ro.out")"
unlock
wait_for '[ "$(raw "$work/ro" coin)" = 650 ]' || fail "the coins earned meanwhile never reached the file: $(cat "$work/ro.out")"
kill -9 "${pids[1]}"
wait "${pids[1]}" 2>/dev/null
game --data-dir "$work/ro" --scenario "$(scn after 'expect pref.coin == 650')" > "$work/after.out" 2>&1 ||
  fail "the coins read $(grep -o 'pref.coin = [-0-9]*' "$work/after.out") after the folder became writable"
echo "read-only folder: $(grep -m1 -o 'cannot open .* for writing ([^)]*)' "$work/ro.out"); the 650 coins reached the file once it could be written"

# --- What the game leaves in its data folder ---
game --data-dir "$work/fresh/data" --frames 3 > /dev/null 2>&1 || fail "a run on a fresh folder failed"
modes=$(cd "$work/fresh/data" && stat -c '%a %n' . prefs.sqlite spindrel.log spindrel.lock | tr '\n' ' ')
[ "$modes" = "700 . 600 prefs.sqlite 600 spindrel.log 600 spindrel.lock " ] || fail "modes of a fresh data folder: $modes"
echo "fresh data folder: $modes"
# A log that is a link is not followed: the file it points at stays as it was.
mkdir -p "$work/linked"
echo "not the game's" > "$work/elsewhere.txt"
ln -s "$work/elsewhere.txt" "$work/linked/spindrel.log"
game --data-dir "$work/linked" --frames 3 > "$work/linked.out" 2>&1 || fail "a run with a linked log failed: $(cat "$work/linked.out")"
[ "$(cat "$work/elsewhere.txt")" = "not the game's" ] || fail "the log followed its link"
grep -q "spindrel.log is a symbolic link" "$work/linked.out" || fail "no word of the linked log: $(cat "$work/linked.out")"
echo "linked log: $(grep -o 'log: .*' "$work/linked.out")"
# A full log is rotated: the current file starts again, the older one is kept.
mkdir -p "$work/full"
head -c 1100000 /dev/zero | tr '\0' 'x' > "$work/full/spindrel.log"
game --data-dir "$work/full" --frames 3 > /dev/null 2>&1 || fail "a run with a full log failed"
[ "$(stat -c %s "$work/full/spindrel.log")" -lt 100000 ] && [ "$(stat -c %s "$work/full/spindrel.1.log")" -ge 1100000 ] ||
  fail "the full log was not rotated: $(ls -l "$work/full")"
echo "full log: rotated to spindrel.1.log ($(stat -c %s "$work/full/spindrel.1.log") bytes), spindrel.log $(stat -c %s "$work/full/spindrel.log") bytes"
echo "ok"
