#!/usr/bin/env bash
# The command line's replay contract: `spindrel --headless --replay FILE` prints exactly one line
# of JSON with the run's result and exits 0; a replay it refuses prints one line on standard
# error, nothing on standard output, and exits 2.
# command_line.sh SPINDREL TESTDIR
set -u
exe="$1"; here="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$exe" --headless --seed 1 --data-dir "$work/data" --scenario "$here/short_run.scn" > "$work/scenario.out" 2>&1 \
  || { cat "$work/scenario.out"; fail "the short run's scenario failed"; }
metres="$(sed -n 's/^GameMnger.Num_LastScore = //p' "$work/scenario.out")"
file="$work/data/replays/run-000001.sprp"
[ -f "$file" ] || fail "the run left no replay"
[ -f "$work/data/replays/best.sprp" ] || fail "the run is not kept as the best"
cmp -s "$file" "$work/data/replays/best.sprp" || fail "the best is not the one run"

"$exe" --headless --replay "$file" > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 0 ] || { cat "$work/err"; fail "a good replay exited $status"; }
[ "$(wc -l < "$work/out")" -eq 1 ] || fail "expected one line on standard output, got: $(cat "$work/out")"
python3 - "$work/out" "$metres" <<'PY' || fail "the line is not the contract's JSON: $(cat "$work/out")"
import json, sys
line = open(sys.argv[1]).read()
j = json.loads(line)
keys = ["format", "version", "seed", "track", "skin", "level", "daily", "metres", "coins", "frames"]
assert list(j) == keys, list(j)
assert j["format"] == 1 and isinstance(j["version"], str) and j["daily"] is None, j
assert all(isinstance(j[k], int) for k in keys if k not in ("version", "daily")), j
assert j["metres"] == int(sys.argv[2]) and j["metres"] > 0, (j, sys.argv[2])
assert j["frames"] > 0 and j["coins"] >= 0 and j["seed"] == 1, j
PY

# Refused: each prints one line on standard error and nothing on standard output, status 2.
size=$(stat -c %s "$file")
head -c $((size - 7)) "$file" > "$work/truncated.sprp"
printf 'SPRP\x07rest of a future file' > "$work/future.sprp"
printf 'not a replay at all' > "$work/text.sprp"
# The same run stamped by another game version: its checksum made good again.
python3 - "$file" "$work/version.sprp" <<'PY'
import sys, zlib
b = bytearray(open(sys.argv[1], "rb").read())
n = b[5]
v = b"9.9.9"
b = b[:6] + v + b[6 + n:]
b[5] = len(v)
body = bytes(b[:-4])
open(sys.argv[2], "wb").write(body + zlib.crc32(body).to_bytes(4, "little"))
PY
ln -s "$file" "$work/link.sprp"
check_refused() {
  local f="$1" reason="$2"
  "$exe" --headless --replay "$f" > "$work/out" 2> "$work/err"
  local s=$?
  [ $s -eq 2 ] || fail "$f exited $s, expected 2"
  [ ! -s "$work/out" ] || fail "$f printed on standard output: $(cat "$work/out")"
  [ "$(wc -l < "$work/err")" -eq 1 ] || fail "$f: expected one line on standard error, got: $(cat "$work/err")"
  grep -q "$reason" "$work/err" || fail "$f: expected '$reason' in: $(cat "$work/err")"
}
check_refused "$work/truncated.sprp" "truncated"
check_refused "$work/future.sprp" "replay format 7; this game plays format 1 only"
check_refused "$work/text.sprp" "not a Spindrel replay"
check_refused "$work/version.sprp" "recorded by Spindrel 9.9.9"
check_refused "$work/missing.sprp" "cannot open"
check_refused "$work/link.sprp" "symbolic link"
echo "replay contract holds"
