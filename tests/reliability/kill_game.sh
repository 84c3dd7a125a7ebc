#!/usr/bin/env bash
# SIGKILLs the real game while a headless scenario earns and saves, again and again on one data
# folder, and checks after each kill that every saved value reads back as one it really had,
# with its integrity record whole. Usage: kill_game.sh SPINDREL [KILLS]
set -u
exe="$1"; kills="${2:-24}"
work="$(mktemp -d)"
trap 'kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT
pid=0
data="$work/data"

# Run i saves coin i*10000+k, then bestScore i*10000+k, one pair a frame: values only grow, so
# after a kill the pair is that of one frame (best one behind coin between the two writes), or
# the last pair of the run before when the kill came before the first write.
earn() {
  for k in $(seq 1 3000); do
    printf 'set pref.coin %d\nset pref.bestScore %d\nframes 1\n' $(( $1 * 10000 + k )) $(( $1 * 10000 + k ))
  done > "$work/earn.scn"
}
echo "print pref.coin pref.bestScore" > "$work/read.scn"

raw() {
  python3 - "$data/prefs.sqlite" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT value FROM prefs WHERE key = ?", (sys.argv[2],)).fetchone()
print(row[0] if row else 0)
PY
}

RANDOM=7
prevcoin=0; prevbest=0
for i in $(seq 1 "$kills"); do
  earn "$i"
  "$exe" --headless --seed "$i" --data-dir "$data" --scenario "$work/earn.scn" > /dev/null 2>&1 &
  pid=$!
  sleep "0.$((RANDOM % 9 + 1))$((RANDOM % 10))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  out=$("$exe" --headless --data-dir "$data" --scenario "$work/read.scn" 2>/dev/null)
  coin=$(echo "$out" | sed -n 's/^pref.coin = //p')
  best=$(echo "$out" | sed -n 's/^pref.bestScore = //p')
  rawcoin=$(raw coin); rawbest=$(raw bestScore)
  # Read through the integrity check, a value is what the file holds (a torn record reads 0).
  [ "$coin" = "$rawcoin" ] && [ "$best" = "$rawbest" ] ||
    { echo "FAIL kill $i: read coin=$coin best=$best but the file holds coin=$rawcoin best=$rawbest"; exit 1; }
  if [ "$coin" = "$prevcoin" ] && [ "$best" = "$prevbest" ]; then :   # killed before the first write
  elif [ "$coin" -gt $(( i * 10000 )) ] && [ "$coin" -le $(( i * 10000 + 3000 )) ] &&
       { [ "$best" = "$coin" ] || [ "$best" = $(( coin - 1 )) ] ||
         { [ "$coin" = $(( i * 10000 + 1 )) ] && [ "$best" = "$prevbest" ]; }; }; then :
  else
    echo "FAIL kill $i: coin=$coin bestScore=$best is no frame the game went through (before: $prevcoin $prevbest)"; exit 1
  fi
  prevcoin=$coin; prevbest=$best
  echo "kill $i: coin=$coin bestScore=$best"
done
echo "ok: $kills kills, every saved value whole"
