#!/usr/bin/env bash
# The score server under load, on 127.0.0.1 only, bounded in time: N clients submit runs and
# read the board for S seconds with K verifiers; prints runs submitted, the p50/p99 of the
# submit and board calls and the accepted runs a second. With --faults the database is
# restarted and a verifier killed with -9 during the load, and the script then checks that no
# run was lost or verified twice and that none is left pending.
#   bench/server.sh [--faults] [CLIENTS] [SECONDS] [VERIFIERS]   (default 16 30 4)
set -euo pipefail
cd "$(dirname "$0")/.."
faults=0
if [ "${1:-}" = "--faults" ]; then faults=1; shift; fi
clients="${1:-16}"; seconds="${2:-30}"; verifiers="${3:-4}"
build="$(realpath "${BUILD:-build/release}")"
port="${SPINDREL_BENCH_PORT:-18960}"
work="$(mktemp -d)"
[ "$(id -u)" -ne 0 ] || chmod 755 "$work"
dir="$work/server"
cleanup() { BUILD="$build" tools/server.sh stop "$dir" > /dev/null; rm -rf "$work"; }
trap cleanup EXIT

# One honest run recorded by the game itself.
"$build/spindrel" --headless --seed 1 --data-dir "$work/data" --scenario tests/replay/short_run.scn > "$work/rec.log" 2>&1
replay="$work/data/replays/run-000001.sprp"
read -r metres coins < <("$build/spindrel" --headless --replay "$replay" | python3 -c 'import json,sys; j=json.load(sys.stdin); print(j["metres"], j["coins"])')

BUILD="$build" tools/server.sh start "$dir" "$port" "$verifiers" > /dev/null
psql=(psql -h 127.0.0.1 -p "$port" -U spindrel -d postgres -tAq)
echo "load: $clients clients for $seconds s, $verifiers verifiers, each run a replay of $metres m"
"$build/bench/server_load" $((port + 1)) "$replay" "$metres" "$coins" "$clients" "$seconds" 180 "$work/ids" &
load=$!
if [ $faults -eq 1 ]; then
  sleep $((seconds / 3))
  echo "fault: the database restarted"
  BUILD="$build" tools/server.sh pg-restart "$dir"
  sleep $((seconds / 3))
  victim="$(head -1 "$dir/verifiers.pid")"
  echo "fault: verifier $victim killed with -9"
  kill -9 "$victim"
  sleep 2
  echo "a new verifier starts"
  "$build/spindrel-server" --config "$dir/server.conf" verify --name dev-new 2> "$dir/verify-new.log" &
  echo $! >> "$dir/verifiers.pid"
fi
status=0
wait $load || status=$?
if [ $faults -eq 1 ]; then
  submitted=$(wc -l < "$work/ids")
  stored=$("${psql[@]}" -c "SELECT count(*) FROM runs")
  pending=$("${psql[@]}" -c "SELECT count(*) FROM runs WHERE status = 'pending'")
  twice=$("${psql[@]}" -c "SELECT count(*) FROM (SELECT run_id FROM verdicts GROUP BY run_id HAVING count(*) > 1) t")
  noverdict=$("${psql[@]}" -c "SELECT count(*) FROM runs r WHERE r.status <> 'pending' AND NOT EXISTS (SELECT 1 FROM verdicts v WHERE v.run_id = r.id)")
  ids="{$(paste -sd, "$work/ids")}"
  missing=$("${psql[@]}" -c "SELECT count(*) FROM unnest('$ids'::bigint[]) i WHERE NOT EXISTS (SELECT 1 FROM runs r WHERE r.id = i AND r.status = 'accepted')")
  echo "faults: $submitted runs answered, $stored stored, $missing not accepted, $pending pending, $twice verified twice, $noverdict without a verdict"
  [ "$missing" -eq 0 ] && [ "$pending" -eq 0 ] && [ "$twice" -eq 0 ] && [ "$noverdict" -eq 0 ] || status=1
fi
exit $status
