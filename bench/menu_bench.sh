#!/usr/bin/env bash
# Frame time of the real main menu: the game itself, off-screen on Mesa's software GL at
# 720x1280 with two rasteriser threads on two cores, waits for the Play scene (the main menu
# over the turning cylinder) and draws FRAMES frames of it. The renderer logs each frame's draw
# time (SPINDREL_FRAME_TIMES=1: from the start of the scene pass to the presented picture, the
# rasteriser finished); this prints the median and the worst of them, and of the time from one
# frame's start to the next (the whole loop: events, update, draw, swap), and the CPU time the
# draw took over all threads (steadier than wall time when the machine is busy).
#
#   bench/menu_bench.sh [SPINDREL] [FRAMES] [RUNS]    defaults: build/release/spindrel 600 1
#
# The machine may be shared: run a few times (RUNS) and read the best run, or watch the load.
set -euo pipefail
exe="${1:-build/release/spindrel}"
frames="${2:-600}"
runs="${3:-1}"
cores="${MENU_BENCH_CORES:-0,1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/menu.scn" <<SCN
until scene.name == Play within 3
frames $frames
SCN

for run in $(seq 1 "$runs"); do
  data="$work/data$run"
  mkdir -p "$data"
  start=$(date +%s.%N)
  SPINDREL_FRAME_TIMES=1 LP_NUM_THREADS=${LP_NUM_THREADS:-2} taskset -c "$cores" \
    "$exe" --offscreen --data-dir "$data" --scenario "$work/menu.scn" >"$work/out$run.txt" 2>&1 || {
    echo "menu_bench: the run failed:" >&2
    tail -5 "$work/out$run.txt" >&2
    exit 1
  }
  end=$(date +%s.%N)
  # The last FRAMES frames are the ones the scenario ran in the menu.
  sed -n 's/.*frame [0-9]* drawn in \([0-9.]*\) ms (\([0-9.]*\) ms since.*, \([0-9.]*\) ms of CPU).*/\1 \2 \3/p' \
    "$data/spindrel.log" | tail -n "$frames" > "$work/times$run.txt"
  n=$(wc -l < "$work/times$run.txt")
  if [ "$n" -lt "$frames" ]; then
    echo "menu_bench: only $n frame times in the log (is SPINDREL_FRAME_TIMES supported by this build?)" >&2
    exit 1
  fi
  draw=$(cut -d' ' -f1 "$work/times$run.txt" | sort -n | awk '{ v[NR] = $1; s += $1 } END {
    printf "median %6.2f ms  95th %6.2f ms  worst %6.2f ms  mean %6.2f ms", v[int((NR + 1) / 2)], v[int(NR * 0.95)], v[NR], s / NR }')
  # The first menu frame's interval spans the scene switch; leave it out.
  loop=$(tail -n +2 "$work/times$run.txt" | cut -d' ' -f2 | sort -n | awk '{ v[NR] = $1 } END {
    printf "median %6.2f ms  worst %6.2f ms", v[int((NR + 1) / 2)], v[NR] }')
  cpu=$(cut -d' ' -f3 "$work/times$run.txt" | sort -n | awk '{ v[NR] = $1 } END {
    printf "median %6.2f ms  worst %6.2f ms", v[int((NR + 1) / 2)], v[NR] }')
  printf 'run %d: %d main-menu frames at 720x1280, LP_NUM_THREADS=2, cores %s (whole run %.1f s, load %s)\n' \
    "$run" "$frames" "$cores" "$(echo "$end - $start" | bc)" "$(cut -d' ' -f1 /proc/loadavg)"
  printf '  draw (scene, sky, UI, present, finished)  %s\n' "$draw"
  printf '  frame start to frame start                %s\n' "$loop"
  printf '  CPU of the draw, all threads              %s\n' "$cpu"
done
