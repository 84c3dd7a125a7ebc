#!/usr/bin/env bash
# The game in its default window under Xvfb (a 1080x1920 screen), on two pinned cores with two
# rasteriser threads: the CPU it uses idling on the main menu (cores, over SECONDS after the
# menu is up, and per frame), the X server's own CPU, and its peak memory (VmHWM); then the
# peak memory of a headless run of the same length. Beside it, in the same X server and on
# the same cores, bench/present_probe clears and swaps a window of the game's size as fast as
# it goes: the ceiling that the X server and the driver's present put on the frame rate.
# Prints each figure with its goal.
#
#   bench/window_bench.sh [SPINDREL] [SECONDS] [RUNS]   defaults: build/release/spindrel 10 3
#   WINDOW_BENCH_CORES=2,3 picks the cores (0,1); PRESENT_PROBE the probe (beside SPINDREL in
#   bench/, skipped when missing).
set -euo pipefail
cores="${WINDOW_BENCH_CORES:-0,1}"

# Inside the X server: window_bench.sh --in-window SPINDREL SECONDS DATA PROBE
if [ "${1:-}" = --in-window ]; then
  exe="$2"; secs="$3"; data="$4"; probe="$5"
  # Frame times on: each frame logs a line (and is finished), so the frame rate can be counted.
  SPINDREL_FRAME_TIMES=1 LP_NUM_THREADS=2 taskset -c "$cores" "$exe" --data-dir "$data" >/dev/null 2>&1 &
  pid=$!
  # The menu is up once the play scene's game manager has started the outside services.
  for _ in $(seq 1 300); do
    grep -q "ads: initialised" "$data/spindrel.log" 2>/dev/null && break
    sleep 0.05
  done
  sleep 1  # the menu settles (its first frames compile their shaders)
  xpid=$(pgrep -f "^Xvfb $DISPLAY( |\$)" | head -n 1 || true)
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
  frames() { grep -c "\] frame [0-9]* drawn" "$data/spindrel.log" || true; }
  t0=$(date +%s%N); c0=$(ticks "$pid"); x0=$(ticks "${xpid:-0}"); f0=$(frames)
  sleep "$secs"
  t1=$(date +%s%N); c1=$(ticks "$pid"); x1=$(ticks "${xpid:-0}"); f1=$(frames)
  hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  hz=$(getconf CLK_TCK)
  wall=$(echo "($t1 - $t0) / 1000000000" | bc -l)
  # The draw (scene to finished picture) and the time between frame starts, medians.
  med() { sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }'; }
  draw=$(grep "\] frame [0-9]* drawn" "$data/spindrel.log" | tail -n 300 | sed 's/.*drawn in \([0-9.]*\) ms.*/\1/' | med)
  apart=$(grep "\] frame [0-9]* drawn" "$data/spindrel.log" | tail -n 300 | sed 's/.*ms (\([0-9.]*\) ms since.*/\1/' | med)
  echo "$(echo "($c1 - $c0) / $hz / $wall" | bc -l) $hwm $(echo "($f1 - $f0) / $wall" | bc -l) $(echo "($x1 - $x0) / $hz / $wall" | bc -l) $draw $apart" \
    >> "$data/window.txt"
  if [ -x "$probe" ]; then LP_NUM_THREADS=2 taskset -c "$cores" "$probe" 3 >> "$data/probe.txt" 2>/dev/null || true; fi
  exit 0
fi

exe="${1:-build/release/spindrel}"
secs="${2:-10}"
runs="${3:-3}"
probe="${PRESENT_PROBE:-$(dirname "$exe")/bench/present_probe}"
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/setup.sh installs it)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for run in $(seq 1 "$runs"); do
  mkdir -p "$work/w$run"
  xvfb-run -a -s "-screen 0 1080x1920x24" "$0" --in-window "$exe" "$secs" "$work/w$run" "$probe"
  cat "$work/w$run/window.txt" >> "$work/window.txt"
  cat "$work/w$run/probe.txt" >> "$work/probe.txt" 2>/dev/null || true
  # The window's line, and whether the game found the swap pacing its frames (when vsync was taken).
  grep -m1 "window: [0-9]" "$work/w$run/spindrel.log" | sed 's/.*window: /  window: /' > "$work/windowline.txt"
  grep -m1 "window: swaps" "$work/w$run/spindrel.log" | sed 's/.*window: /  window: /' >> "$work/windowline.txt" || true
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
read -r xcpu _ _ < <(cut -d' ' -f4 "$work/window.txt" | med)
read -r draw _ _ < <(cut -d' ' -f5 "$work/window.txt" | med)
read -r apart _ _ < <(cut -d' ' -f6 "$work/window.txt" | med)
printf 'main menu in the default window, %d runs of %d s, cores %s (load %s)\n' "$runs" "$secs" "$cores" \
  "$(cut -d' ' -f1 /proc/loadavg)"
cat "$work/windowline.txt"
printf '  CPU idling on the menu  median %.2f cores (%.2f-%.2f) at %.1f fps (%.1f-%.1f)   goal: under 0.5 (0.3) at 60 fps\n' \
  "$cpu" "$cmin" "$cmax" "$fps" "$fmin" "$fmax"
printf '    a frame: %.1f ms of CPU, drawn in %.2f ms, %.2f ms apart (medians); the X server %.3f cores\n' \
  "$(echo "$cpu * 1000 / $fps" | bc -l)" "$draw" "$apart" "$xcpu"
if [ -s "$work/probe.txt" ]; then
  read -r pfps _ _ < <(cut -d' ' -f1 "$work/probe.txt" | med)
  read -r pcpu _ _ < <(cut -d' ' -f3 "$work/probe.txt" | med)
  read -r pclear _ _ < <(cut -d' ' -f4 "$work/probe.txt" | med)
  read -r pswap _ _ < <(cut -d' ' -f5 "$work/probe.txt" | med)
  printf '  present alone (clear + swap, 720x1280)  median %.0f fps: clear %.2f ms, swap %.2f ms, %.2f ms of CPU a frame\n' \
    "$pfps" "$pclear" "$pswap" "$pcpu"
fi
printf '  peak RSS in the window  median %.1f MiB (%.1f-%.1f)   goal: under 110 MiB\n' \
  "$(echo "$rss / 1024" | bc -l)" "$(echo "$rmin / 1024" | bc -l)" "$(echo "$rmax / 1024" | bc -l)"
printf '  peak RSS headless       median %.1f MiB (%.1f-%.1f)   goal: under 32 MiB\n' \
  "$(echo "$hrss / 1024" | bc -l)" "$(echo "$hmin / 1024" | bc -l)" "$(echo "$hmax / 1024" | bc -l)"
