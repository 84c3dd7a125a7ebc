#!/usr/bin/env bash
# The game in its default window under Xvfb (a 1080x1920 screen), on two pinned cores with two
# rasteriser threads: the CPU it uses idling on the main menu (cores, over SECONDS after the
# menu is up) and its peak memory (VmHWM); then the peak memory of a headless run of the same
# length. Prints each figure with its goal.
#
#   bench/window_bench.sh [SPINDREL] [SECONDS] [RUNS]   defaults: build/release/spindrel 10 3
#   WINDOW_BENCH_CORES=2,3 picks the cores (0,1).
set -euo pipefail
cores="${WINDOW_BENCH_CORES:-0,1}"

# Inside the X server: window_bench.sh --in-window SPINDREL SECONDS DATA
if [ "${1:-}" = --in-window ]; then
  exe="$2"; secs="$3"; data="$4"
  # Frame times on: each frame logs a line (and is finished), so the frame rate can be counted.
  SPINDREL_FRAME_TIMES=1 LP_NUM_THREADS=2 taskset -c "$cores" "$exe" --data-dir "$data" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q "scene Play" "$data/spindrel.log" 2>/dev/null && break
    sleep 0.05
  done
  sleep 1  # the menu settles (its first frames compile their shaders)
  ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
  frames() { grep -c "\] frame [0-9]* drawn" "$data/spindrel.log" || true; }
  t0=$(date +%s%N); c0=$(ticks); f0=$(frames)
  sleep "$secs"
  t1=$(date +%s%N); c1=$(ticks); f1=$(frames)
  hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  hz=$(getconf CLK_TCK)
  echo "$(echo "($c1 - $c0) / $hz / (($t1 - $t0) / 1000000000)" | bc -l) $hwm $(echo "($f1 - $f0) / (($t1 - $t0) / 1000000000)" | bc -l)"
  exit 0
fi

exe="${1:-build/release/spindrel}"
secs="${2:-10}"
runs="${3:-3}"
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/setup.sh installs it)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for run in $(seq 1 "$runs"); do
  mkdir -p "$work/w$run"
  xvfb-run -a -s "-screen 0 1080x1920x24" "$0" --in-window "$exe" "$secs" "$work/w$run" >> "$work/window.txt"
  grep -m1 "window: " "$work/w$run/spindrel.log" | sed 's/.*window: /  window: /' > "$work/windowline.txt"
  # Headless: the same seconds of menu, peak memory.
  mkdir -p "$work/h$run"
  printf 'until scene.name == Play within 3\nframes %d\n' "$((secs * 60))" > "$work/menu.scn"
  /usr/bin/time -f "%M" -o "$work/h$run/rss" taskset -c "$cores" "$exe" --headless --data-dir "$work/h$run" \
    --scenario "$work/menu.scn" >/dev/null 2>&1
  cat "$work/h$run/rss" >> "$work/headless.txt"
done
med() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'; }
read -r cpu cmin cmax < <(cut -d' ' -f1 "$work/window.txt" | med)
read -r rss rmin rmax < <(cut -d' ' -f2 "$work/window.txt" | med)
read -r fps fmin fmax < <(cut -d' ' -f3 "$work/window.txt" | med)
read -r hrss hmin hmax < <(med < "$work/headless.txt")
printf 'main menu in the default window, %d runs of %d s, cores %s (load %s)\n' "$runs" "$secs" "$cores" \
  "$(cut -d' ' -f1 /proc/loadavg)"
cat "$work/windowline.txt"
printf '  CPU idling on the menu  median %.2f cores (%.2f-%.2f) at %.1f fps (%.1f-%.1f)   goal: under 0.5 (0.3) at 60 fps\n' \
  "$cpu" "$cmin" "$cmax" "$fps" "$fmin" "$fmax"
printf '  peak RSS in the window  median %.1f MiB (%.1f-%.1f)   goal: under 110 MiB\n' \
  "$(echo "$rss / 1024" | bc -l)" "$(echo "$rmin / 1024" | bc -l)" "$(echo "$rmax / 1024" | bc -l)"
printf '  peak RSS headless       median %.1f MiB (%.1f-%.1f)   goal: under 32 MiB\n' \
  "$(echo "$hrss / 1024" | bc -l)" "$(echo "$hmin / 1024" | bc -l)" "$(echo "$hmax / 1024" | bc -l)"
