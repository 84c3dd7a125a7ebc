#!/usr/bin/env bash
# The store's disk turns bad while the real game runs or before it starts: a read-only store, a
# read-only folder with the side files a kill leaves, a nearly full disk, a file-size limit, the
# folder or the lock file deleted, files turned immutable during play, a planted trigger, view or
# table. Each row checks that the values earned before and during the fault are there at the next
# launch, and that the game did not die of it. Rows that need a tool this machine lacks (chattr,
# mount) say so and are skipped. Usage: store_faults.sh SPINDREL [ROW...]
set -u
exe="$1"; shift
only=" $* "
work="$(mktemp -d)"
pids=(); mounts=(); frozen=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
  for f in "${frozen[@]}"; do chattr -i "$f" 2>/dev/null; done
  chattr -R -i "$work" 2>/dev/null
  rm -rf "$work"
  rm -f /tmp/spindrel-"$(id -u)"-unsaved-*.json.test-marker
}
trap cleanup EXIT
export XDG_STATE_HOME="$work/state" TMPDIR="$work/tmp"
mkdir -p "$work/tmp"
failed=0; ran=0; skipped=0
fail() { echo "FAIL $row: $*"; failed=$((failed + 1)); }
skip() { echo "skipped $row: $*"; skipped=$((skipped + 1)); }
want() { [ "$only" = "  " ] || [[ "$only" == *" $1 "* ]]; }

# The value under KEY in the store of folder DIR as another process reads it ("" when absent).
raw() {
  python3 - "$1/prefs.sqlite" "$2" <<'PY' 2>/dev/null
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True, timeout=1)
row = db.execute("SELECT value FROM prefs WHERE key = ?", (sys.argv[2],)).fetchone()
print(row[0] if row else "")
PY
}
wait_for() {  # COMMAND [SECONDS]
  for _ in $(seq $(( ${2:-30} * 10 ))); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
scn() { printf '%s\n' "$2" > "$work/$1.scn"; echo "$work/$1.scn"; }
# Runs the game to its end on DIR with the scenario lines given; its status is the game's.
game() { local dir="$1"; shift; timeout 120 "$exe" --headless --seed 1 --data-dir "$dir" --scenario "$(scn "run$RANDOM" "$1")" > "$work/last.out" 2>&1; }
# Starts the game on DIR in the background; the scenario holds its coins at 600 for a while,
# then earns 700 (a scripted write is saved at once), and ends some seconds later.
start() {
  "$exe" --headless --seed 1 --data-dir "$1" --scenario "$(scn "bg$RANDOM" 'set pref.coin 600
frames 400000
set pref.coin 700
frames 400000')" > "$work/bg.out" 2>&1 &
  pid=$!; pids+=("$pid")
}
# After a fault during play: the game ran on and quit by itself (no SIGBUS, no SIGXFSZ).
finish() {
  wait "$pid"; local status=$?
  [ "$status" = 0 ] || fail "the game ended with status $status: $(tail -3 "$work/bg.out")"
}
# The next launch on DIR reads coin VALUE.
next_reads() {
  game "$1" "expect pref.coin == $2" || fail "the next launch read $(grep -o 'pref.coin = [-0-9]*' "$work/last.out") instead of $2"
}
# The game is held still once 600 is saved, so that the fault comes before 700 is earned.
hold_at_600() {
  local held="$1"
  wait_for '[ "$(raw "$held" coin)" = 600 ]' || { fail "600 was never saved: $(cat "$work/bg.out")"; return 1; }
  kill -STOP "$pid"
  [ "$(raw "$held" coin)" = 600 ] || { fail "700 was earned before the fault (machine too slow)"; kill -CONT "$pid"; return 1; }
}
can_chattr() { touch "$work/probe" && chattr +i "$work/probe" 2>/dev/null && chattr -i "$work/probe"; }
can_mount() { mkdir -p "$work/mp" && mount --bind "$work/mp" "$work/mp" 2>/dev/null && umount "$work/mp"; }

# --- A store that can only be read at launch (immutable file), lifted during play or not ---
row=readonly_file
if want $row; then
  if ! can_chattr; then skip "no chattr here"; else
    ran=$((ran + 1)); d="$work/$row"
    game "$d" 'set pref.coin 600' || fail "first run: $(cat "$work/last.out")"
    chattr +i "$d/prefs.sqlite"; frozen+=("$d/prefs.sqlite")
    "$exe" --headless --seed 1 --data-dir "$d" --scenario "$(scn ro 'expect pref.coin == 600
set pref.coin 650
frames 600000')" > "$work/bg.out" 2>&1 &
    pid=$!; pids+=("$pid")
    wait_for 'grep -q "cannot open .* for writing" "$d/spindrel.log"' || fail "no word of the read-only store"
    wait_for 'grep -q "notice: progress is not being saved" "$d/spindrel.log"' ||
      fail "the player was not told that progress is not being saved"
    chattr -i "$d/prefs.sqlite"
    wait_for '[ "$(raw "$d" coin)" = 650 ]' || fail "650 never reached the file once it could be written"
    finish; next_reads "$d" 650
    # Quit while it lasts: the values wait beside the store for the next launch.
    chattr +i "$d/prefs.sqlite"
    game "$d" 'set pref.coin 680' || fail "the run on the read-only store: $(cat "$work/last.out")"
    [ -f "$d/prefs.sqlite.unsaved" ] || fail "no file of unsaved values beside the store"
    grep -q "kept every value in" "$d/spindrel.log" || fail "the quit did not say where the values were kept"
    chattr -i "$d/prefs.sqlite"
    next_reads "$d" 680
    [ -e "$d/prefs.sqlite.unsaved" ] && fail "the unsaved values were not removed once saved"
    next_reads "$d" 680
  fi
fi

# --- A read-only folder at launch with the -wal and -shm a kill leaves ---
row=readonly_folder_side_files
if want $row; then
  if ! can_mount; then skip "cannot mount here (needs root)"; else
    ran=$((ran + 1)); d="$work/$row"
    start "$d"; wait_for '[ "$(raw "$d" coin)" = 600 ]'; kill -9 "$pid"; wait "$pid" 2>/dev/null
    [ -e "$d/prefs.sqlite-wal" ] || fail "the kill left no WAL (the row tests nothing)"
    mount --bind -o ro "$d" "$d"; mounts+=("$d")
    game "$d" 'expect pref.coin == 600
set pref.coin 650' || fail "the run on the read-only folder: $(cat "$work/last.out")"
    umount "$d"
    next_reads "$d" 650
    ls "$work/state/spindrel/" 2>/dev/null | grep -q unsaved && fail "the kept values were not removed once saved"
  fi
fi

# --- About 1 MB free: the store's journal must not fill it ---
row=nearly_full_disk
if want $row; then
  if ! can_mount; then skip "cannot mount here (needs root)"; else
    ran=$((ran + 1)); d="$work/$row"; mkdir -p "$d"
    mount -t tmpfs -o size=1m tmpfs "$d"; mounts+=("$d")
    head -c 700000 /dev/zero > "$d/filler"
    for k in $(seq 1 3000); do printf 'set pref.coin %d\nframes 1\n' "$k"; done > "$work/many.scn"
    timeout 120 "$exe" --headless --seed 1 --data-dir "$d" --scenario "$work/many.scn" > "$work/last.out" 2>&1 ||
      fail "3000 saves on a nearly full disk: $(tail -2 "$work/last.out")"
    grep -q "cannot save" "$d/spindrel.log" && fail "saves failed: $(grep -m1 'cannot save' "$d/spindrel.log")"
    next_reads "$d" 3000
    umount "$d"
  fi
fi

# --- A file-size limit below the store's size ---
row=file_size_limit
if want $row; then
  ran=$((ran + 1)); d="$work/$row"
  game "$d" 'set pref.coin 600' || fail "first run"
  ( ulimit -f 4; exec timeout 60 "$exe" --headless --seed 1 --data-dir "$d" --scenario "$(scn fsl 'expect pref.coin == 600
set pref.coin 650
frames 3000')" > "$work/last.out" 2>&1 )
  status=$?
  [ "$status" = 0 ] || fail "the game ended with status $status under the limit"
  next_reads "$d" 650
fi

# --- The data folder deleted during play ---
row=folder_deleted
if want $row; then
  ran=$((ran + 1)); d="$work/$row"
  start "$d"
  if hold_at_600 "$d"; then
    rm -rf "$d"; kill -CONT "$pid"
    finish
    grep -q "deleted or replaced" "$d/spindrel.log" 2>/dev/null || grep -q "deleted or replaced" "$work/bg.out" ||
      echo "note $row: the log went with the folder"
    next_reads "$d" 700
  fi
fi

# --- The lock file deleted during play: taken again, a second copy refused or noticed ---
row=lock_deleted
if want $row; then
  ran=$((ran + 1)); d="$work/$row"
  start "$d"
  if hold_at_600 "$d"; then
    rm "$d/spindrel.lock"; kill -CONT "$pid"
    wait_for '[ "$(raw "$d" coin)" = 700 ]' || fail "700 was not saved"
    game "$d" 'set pref.coin 100'; status=$?
    [ "$status" = 2 ] || fail "a second copy ran (status $status) after the lock file was deleted"
    finish; next_reads "$d" 700
  fi
  start "$d"
  if hold_at_600 "$d"; then
    first=$pid
    rm "$d/spindrel.lock"
    "$exe" --headless --seed 2 --data-dir "$d" --scenario "$(scn second 'frames 300000')" > "$work/second.out" 2>&1 &
    second=$!; pids+=("$second")
    wait_for '[ -e "$d/spindrel.lock" ]'; sleep 0.3
    kill -CONT "$first"; pid=$first
    wait "$second"
    finish
    grep -q "another copy of Spindrel has started" "$d/spindrel.log" || fail "the first copy did not notice the second"
  fi
fi

# --- The store's files turned immutable during play (a file system turning read-only) ---
row=immutable_during_play
if want $row; then
  if ! can_chattr; then skip "no chattr here"; else
    ran=$((ran + 1)); d="$work/$row"
    start "$d"
    if hold_at_600 "$d"; then
      for f in "$d"/prefs.sqlite*; do chattr +i "$f"; frozen+=("$f"); done
      kill -CONT "$pid"
      wait_for 'grep -q "cannot save" "$d/spindrel.log"' || fail "no word of the failing saves"
      for f in "$d"/prefs.sqlite*; do chattr -i "$f"; done
      wait_for '[ "$(raw "$d" coin)" = 700 ]' || fail "700 never reached the file once it could be written"
      finish; next_reads "$d" 700
    fi
    start "$d"
    if hold_at_600 "$d"; then
      for f in "$d"/prefs.sqlite*; do chattr +i "$f"; frozen+=("$f"); done
      kill -CONT "$pid"
      finish  # quits while the files are immutable
      for f in "$d"/prefs.sqlite*; do chattr -i "$f"; done
      next_reads "$d" 700
    fi
  fi
fi

# --- What the game never makes, planted in the store: set aside as damage ---
for planted in \
  "trigger|CREATE TRIGGER swallow BEFORE UPDATE ON prefs BEGIN SELECT RAISE(IGNORE); END" \
  "view|CREATE VIEW prefs_view AS SELECT * FROM prefs" \
  "table|CREATE TABLE extra (x)" \
  "index|CREATE INDEX prefs_value ON prefs (value)"; do
  row="planted_${planted%%|*}"
  want "$row" || continue
  ran=$((ran + 1)); d="$work/$row"
  game "$d" 'set pref.coin 600' || fail "first run"
  python3 - "$d/prefs.sqlite" "${planted#*|}" <<'PY' || fail "cannot plant"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1]); db.execute(sys.argv[2]); db.commit()
PY
  game "$d" 'set pref.coin 650' || fail "the run: $(cat "$work/last.out")"
  next_reads "$d" 650
  ls "$d" | grep -q 'prefs.sqlite.damaged-' || fail "the store was not set aside"
done

echo "rows: $ran run, $skipped skipped, $failed failed"
[ "$failed" = 0 ]
