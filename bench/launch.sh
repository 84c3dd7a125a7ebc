#!/usr/bin/env bash
# Launch to first drawn frame, off-screen and in a window under Xvfb, on two pinned cores with
# two rasteriser threads: the median of several launches of each, every launch on a fresh data
# folder. Each launch is timed from just before the exec (dynamic linking included) to the log
# line of the first drawn frame; the game's own figure (from main) is printed beside it, and the
# CPU time (user + system, every thread) the process had used by then, which a busy machine
# disturbs far less than the wall clock.
#
#   bench/launch.sh [SPINDREL] [LAUNCHES] [OTHER_SPINDREL]     defaults: build/release/spindrel 9
#   LAUNCH_BENCH_CORES=2,3 picks the cores (0,1).
# With a second binary (a build of main, say) the two are launched in turn, launch by launch, so a
# change in the machine's load falls on both alike; each gets its own figures.
set -euo pipefail
cores="${LAUNCH_BENCH_CORES:-0,1}"

# One launch: prints "<ms from exec> <ms from main> <CPU ms>". $1: offscreen|window
launch() {
  local data; data="$(mktemp -d -p "$work")"
  local t0; t0=$(date +%s%N)
  local cpu
  if [ "$1" = offscreen ]; then
    LP_NUM_THREADS=2 taskset -c "$cores" /usr/bin/time -f "%U %S" -o "$data/cpu" "$exe" --offscreen --data-dir "$data" \
      --frames 1 >/dev/null 2>&1
    cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$data/cpu")
  else
    # The window stays up until the first frame is logged, then the game is stopped.
    LP_NUM_THREADS=2 taskset -c "$cores" "$exe" --data-dir "$data" >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 1 200); do
      grep -q "first frame drawn" "$data/spindrel.log" 2>/dev/null && break
      sleep 0.02
    done
    cpu=$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($14 + $15) * 1000 / hz }' "/proc/$pid/stat" 2>/dev/null || echo 0)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  local line; line="$(grep -m1 "first frame drawn" "$data/spindrel.log")"
  # The log's time of day, to the millisecond, against the exec's.
  local hms; hms="$(echo "$line" | sed 's/^\[\([0-9:.]*\)\].*/\1/')"
  local day; day="$(date -d "@$((t0 / 1000000000))" +%F)"
  local logged; logged=$(date -d "$day $hms" +%s%N)
  echo "$(( (logged - t0) / 1000000 )) $(echo "$line" | grep -o 'drawn [0-9.]*' | grep -o '[0-9.]*') $cpu"
}

# Launches of every binary in turn, LAUNCHES rounds: one line each into WORK/MODE.N.txt.
launches() {
  local mode="$1" rounds="$2"; shift 2
  for _ in $(seq 1 "$rounds"); do
    local n=0
    for exe in "$@"; do
      n=$((n + 1))
      launch "$mode" >> "$work/$mode.$n.txt"
    done
  done
}

# Inside the X server: launch.sh --window-launches LAUNCHES WORK SPINDREL...
if [ "${1:-}" = --window-launches ]; then
  rounds="$2"; work="$3"; shift 3
  launches window "$rounds" "$@"
  exit 0
fi

exes=("${1:-build/release/spindrel}")
runs="${2:-9}"
[ -n "${3:-}" ] && exes+=("$3")
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/setup.sh installs it)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { printf "median %6.1f ms  min %6.1f ms  max %6.1f ms", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

launches offscreen "$runs" "${exes[@]}"
xvfb-run -a -s "-screen 0 1080x1920x24" "$0" --window-launches "$runs" "$work" "${exes[@]}"

printf 'launch to first drawn frame, %d launches each, cores %s (load %s)\n' "$runs" "$cores" "$(cut -d' ' -f1 /proc/loadavg)"
n=0
for exe in "${exes[@]}"; do
  n=$((n + 1))
  [ "${#exes[@]}" -gt 1 ] && echo "$exe"
  for mode in offscreen window; do
    printf '  %-10s  from exec %s   (from main: %s)\n' "$mode" "$(cut -d' ' -f1 "$work/$mode.$n.txt" | median)" \
      "$(cut -d' ' -f2 "$work/$mode.$n.txt" | median)"
    printf '  %-10s  CPU used by then %s\n' "" "$(cut -d' ' -f3 "$work/$mode.$n.txt" | median)"
  done
done
echo "goal: median under 150 ms, off-screen and in a window"
