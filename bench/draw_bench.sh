#!/usr/bin/env bash
# Drawn frame time of the real game: off-screen on Mesa's software GL at 720x1280 with two
# rasteriser threads pinned to two cores. WHAT is
#   menu   the main menu over the turning cylinder (the Play scene idling), or
#   run    a run in progress: Start pressed, the ball made a trigger so that it rides through
#          every obstacle and the run goes on for all FRAMES frames.
# The renderer logs each frame's draw time (SPINDREL_FRAME_TIMES=1: from the start of the scene
# pass to the presented picture, the rasteriser finished); this prints the median, 95th and the
# worst of them against the goal, the share over 16 and 33 ms, the time from one frame's start
# to the next (the whole loop), and the draw's CPU time over all threads (steadier than wall
# time on a busy machine).
#
#   bench/draw_bench.sh WHAT [SPINDREL] [FRAMES] [RUNS]   defaults: build/release/spindrel 600 1
#   DRAW_BENCH_CORES=2,3 picks the cores (0,1).   A ten-minute run: draw_bench.sh run "" 36000
#   DRAW_BENCH_KEEP=DIR keeps each run's whole standard error there (outN.txt), to look at the
#   worst frames beside what the game logged around them.
#   DRAW_BENCH_SCALE=100|75|50 draws the scene at that share of the screen (the option menu's
#   quality control; off-screen runs otherwise draw at full scale).
#
# The machine may be shared: run a few times (RUNS), quote the median run and the load.
set -euo pipefail
what="${1:-}"
exe="${2:-build/release/spindrel}"
[ -n "$exe" ] || exe=build/release/spindrel
frames="${3:-600}"
runs="${4:-1}"
cores="${DRAW_BENCH_CORES:-0,1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
scale=""
case "${DRAW_BENCH_SCALE:-}" in
  "") ;;
  100) scale="call GameMnger.OptionQuality" ;;
  75) scale=$'call GameMnger.OptionQuality\ncall GameMnger.OptionQuality' ;;
  50) scale=$'call GameMnger.OptionQuality\ncall GameMnger.OptionQuality\ncall GameMnger.OptionQuality' ;;
  *) echo "draw_bench: DRAW_BENCH_SCALE is 100, 75 or 50" >&2; exit 2 ;;
esac
case "$what" in
  menu) cat > "$work/bench.scn" <<SCN
until scene.name == Play within 3
$scale
frames $frames
SCN
  ;;
  run) cat > "$work/bench.scn" <<SCN
until scene.name == Play within 3
$scale
frames 1
click GameMnger.Rect_StartBtn
until GameMnger.Num_Score >= 1 within 20
set GameMnger.OBJ_Ball.isTrigger true
frames $frames
expect GameMnger.GS == Gameplay
SCN
  ;;
  *) echo "usage: draw_bench.sh menu|run [SPINDREL] [FRAMES] [RUNS]" >&2; exit 2 ;;
esac

for run in $(seq 1 "$runs"); do
  data="$work/data$run"
  mkdir -p "$data"
  start=$(date +%s.%N)
  SPINDREL_FRAME_TIMES=1 LP_NUM_THREADS=${LP_NUM_THREADS:-2} taskset -c "$cores" \
    "$exe" --offscreen --seed 1 --data-dir "$data" --scenario "$work/bench.scn" >"$work/out$run.txt" 2>&1 || {
    echo "draw_bench: the run failed:" >&2
    tail -5 "$work/out$run.txt" >&2
    exit 1
  }
  end=$(date +%s.%N)
  if [ -n "${DRAW_BENCH_KEEP:-}" ]; then mkdir -p "$DRAW_BENCH_KEEP" && cp "$work/out$run.txt" "$DRAW_BENCH_KEEP/"; fi
  # The last FRAMES frames are the ones the scenario ran in the menu or the run. Read from the
  # game's standard error: the log file rotates at 1 MiB and keeps too little of a long run.
  # (Older builds log no main-thread share: its column is then "-".)
  sed -nE 's/.*frame [0-9]+ drawn in ([0-9.]+) ms \(([0-9.]+) ms since.*, ([0-9.]+) ms of CPU(, ([0-9.]+) ms of it on the main thread)?\).*/\1 \2 \3 -\5/p' \
    "$work/out$run.txt" | sed 's/ -\([0-9]\)/ \1/' | tail -n "$frames" > "$work/times$run.txt"
  n=$(wc -l < "$work/times$run.txt")
  if [ "$n" -lt "$frames" ]; then
    echo "draw_bench: only $n frame times in the log (is SPINDREL_FRAME_TIMES supported by this build?)" >&2
    exit 1
  fi
  draw=$(cut -d' ' -f1 "$work/times$run.txt" | sort -n | awk '{ v[NR] = $1; s += $1; o16 += $1 > 16; o33 += $1 > 33 } END {
    printf "median %6.2f ms  95th %6.2f ms  worst %6.2f ms  mean %6.2f ms  over 16 ms %.2f %%  over 33 ms %d",
      v[int((NR + 1) / 2)], v[int(NR * 0.95)], v[NR], s / NR, 100 * o16 / NR, o33 }')
  # The first frame's interval spans the scene switch; leave it out.
  loop=$(tail -n +2 "$work/times$run.txt" | cut -d' ' -f2 | sort -n | awk '{ v[NR] = $1 } END {
    printf "median %6.2f ms  worst %6.2f ms", v[int((NR + 1) / 2)], v[NR] }')
  cpu=$(cut -d' ' -f3 "$work/times$run.txt" | sort -n | awk '{ v[NR] = $1 } END {
    printf "median %6.2f ms  worst %6.2f ms", v[int((NR + 1) / 2)], v[NR] }')
  printf 'run %d: %d %s frames at 720x1280, LP_NUM_THREADS=2, cores %s (whole run %.1f s, load %s)\n' \
    "$run" "$frames" "$what" "$cores" "$(echo "$end - $start" | bc)" "$(cut -d' ' -f1 /proc/loadavg)"
  printf '  draw (scene, sky, UI, present, finished)  %s\n' "$draw"
  printf '  frame start to frame start                %s\n' "$loop"
  printf '  CPU of the draw, all threads              %s\n' "$cpu"
  if [ "$(cut -d' ' -f4 "$work/times$run.txt" | head -1)" != "-" ]; then
    main=$(cut -d' ' -f4 "$work/times$run.txt" | sort -n | awk '{ v[NR] = $1 } END {
      printf "median %6.2f ms  worst %6.2f ms", v[int((NR + 1) / 2)], v[NR] }')
    printf '  of it on the main thread                  %s\n' "$main"
  fi
done
if [ "$frames" -ge 36000 ]; then
  echo "goal (ten minutes of drawn play): no frame over 33 ms, under 0.5 % over 16 ms"
else
  echo "goal: draw median under 8 ms, worst of 600 under 16 ms"
fi
