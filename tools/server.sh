#!/usr/bin/env bash
# A score server for development on this machine: a PostgreSQL of its own in a folder, the
# service and its verifiers, all on 127.0.0.1.
#   tools/server.sh start [DIR] [PORT] [VERIFIERS]   # PostgreSQL on PORT, the service on PORT+1
#   tools/server.sh stop [DIR]
#   tools/server.sh pg-restart [DIR]                 # restart the database (a fault, for benches)
# DIR defaults to build/server-dev, PORT to 18950, VERIFIERS to 2. BUILD (default build/release)
# names the build whose spindrel and spindrel-server are used. Under root, PostgreSQL (which
# refuses root) runs as the user nobody on a folder that user owns.
set -euo pipefail
cd "$(dirname "$0")/.."
cmd="${1:-start}"
dir="$(realpath -m "${2:-build/server-dev}")"
port="${3:-18950}"
verifiers="${4:-2}"
build="$(realpath -m "${BUILD:-build/release}")"
pgbin="${SPINDREL_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}

case "$cmd" in
  start)
    [ -x "$pgbin/initdb" ] || { echo "server.sh: PostgreSQL is not installed (tools/setup.sh --tests)"; exit 2; }
    [ -x "$build/spindrel-server" ] || { echo "server.sh: build spindrel-server first ($build)"; exit 2; }
    mkdir -p "$dir"
    if [ ! -d "$dir/pg" ]; then
      mkdir -p "$dir/pg"
      [ "$(id -u)" -ne 0 ] || chown 65534:65534 "$dir/pg"
      as_pg "$pgbin/initdb" -D "$dir/pg/data" -A trust -U spindrel -E UTF8 > "$dir/initdb.log"
    fi
    as_pg "$pgbin/pg_ctl" -D "$dir/pg/data" -w -l "$dir/pg/postgres.log" \
      -o "-k $dir/pg -p $port -c listen_addresses=127.0.0.1 -c max_connections=300" start > /dev/null
    cat > "$dir/server.conf" <<CONF
# Made by tools/server.sh for development; see packaging/server/ for a real host's.
listen = 127.0.0.1
port = $((port + 1))
database = host=127.0.0.1 port=$port user=spindrel dbname=postgres
game = $build/spindrel
address_per_minute = 1000000
player_per_minute = 100000
CONF
    "$build/spindrel-server" --config "$dir/server.conf" migrate 2> "$dir/migrate.log"
    "$build/spindrel-server" --config "$dir/server.conf" serve 2> "$dir/serve.log" &
    echo $! > "$dir/serve.pid"
    : > "$dir/verifiers.pid"
    for i in $(seq 1 "$verifiers"); do
      "$build/spindrel-server" --config "$dir/server.conf" verify --name "dev-$i" 2> "$dir/verify-$i.log" &
      echo $! >> "$dir/verifiers.pid"
    done
    for _ in $(seq 1 100); do
      (exec 3<> "/dev/tcp/127.0.0.1/$((port + 1))") 2> /dev/null && break
      sleep 0.1
    done
    echo "score server on http://127.0.0.1:$((port + 1)) ($verifiers verifiers; logs in $dir)"
    echo "play against it: spindrel --outside online.server=http://127.0.0.1:$((port + 1))"
    ;;
  stop)
    for f in "$dir/serve.pid" "$dir/verifiers.pid"; do
      [ -f "$f" ] || continue
      while read -r pid; do kill "$pid" 2> /dev/null || true; done < "$f"
      rm -f "$f"
    done
    [ -d "$dir/pg/data" ] && as_pg "$pgbin/pg_ctl" -D "$dir/pg/data" -w -m fast stop > /dev/null 2>&1 || true
    echo "score server stopped"
    ;;
  pg-restart)
    as_pg "$pgbin/pg_ctl" -D "$dir/pg/data" -w -m fast restart > /dev/null
    ;;
  *)
    echo "usage: tools/server.sh start|stop|pg-restart [DIR] [PORT] [VERIFIERS]"; exit 2 ;;
esac
