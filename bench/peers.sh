#!/usr/bin/env bash
# The table of the game's speed and size goals from one run: each figure beside its goal, as a
# ratio to the build it replaces (OLD, a build of main before the change) and, for launch, idle
# and memory, to the peers where they are installed (Debian's trackballs and extremetuxracer).
# Everything is pinned to two cores with two rasteriser threads, every launch on a fresh HOME and
# data folder, the programs launched in turn round by round so the machine's load falls on all
# alike; medians are printed.
#
#   bench/peers.sh NEW OLD [ROUNDS]        e.g. bench/peers.sh build/release build/base 5
#   NEW and OLD are build folders (spindrel and bench/ inside). PEERS_CORES=2,3 picks the cores
#   (0,1); PEERS_DISPLAY=:N the X server's display (:36); PEERS_LONG=1 adds the ten-minute drawn
#   run (about five minutes a build); PEERS_WINDOW_ONLY=1 measures only launch, idle, memory and
#   size.
#
# What is measured, for every program alike:
#   launch   exec to the first picture of the screen (black before) that is not one flat colour:
#            the X server's own picture, polled, in a 1080x1920 screen;
#   idle     CPU (cores, every thread) over IDLE_SECONDS (10) once it has stood IDLE_SETTLE (6) s
#            on its first menu; the game's frame rate from its frame log;
#   memory   peak RSS (VmHWM) at the end of the idle.
set -euo pipefail
new="${1:?usage: peers.sh NEW_BUILD OLD_BUILD [ROUNDS]}"
old="${2:?usage: peers.sh NEW_BUILD OLD_BUILD [ROUNDS]}"
rounds="${3:-5}"
cores="${PEERS_CORES:-0,1}"
display="${PEERS_DISPLAY:-:36}"
idle_secs="${IDLE_SECONDS:-10}"
settle="${IDLE_SETTLE:-6}"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb import convert; do
  command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (tools/setup.sh installs it)"; exit 1; }
done
work="$(mktemp -d)"
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
med() { sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", v[int((NR + 1) / 2)]; else printf "-" }'; }
# Keeps the raw figures (PEERS_KEEP=DIR) for a second look.
keep() { [ -n "${PEERS_KEEP:-}" ] && mkdir -p "$PEERS_KEEP" && cp "$work"/*.{new,old} "$work"/win.* "$PEERS_KEEP/" 2>/dev/null || true; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) printf "-"; else printf "%.2f", a / b }'; }

touch "$work/play.new" "$work/play.old" "$work/draw.menu.new" "$work/draw.menu.old" "$work/draw.run.new" \
  "$work/draw.run.old"
[ "${PEERS_WINDOW_ONLY:-0}" = 1 ] && frames_rounds=0 || frames_rounds="$rounds"

# --- Headless play frame: play_bench, the builds in turn ---
for _ in $(seq 1 "$frames_rounds"); do
  for b in new old; do
    dir="$new"; [ $b = old ] && dir="$old"
    LP_NUM_THREADS=2 taskset -c "$cores" "$dir/bench/play_bench" --benchmark_out="$work/play.json" \
      --benchmark_out_format=json >/dev/null 2>&1
    python3 -c 'import json,sys; c=json.load(open(sys.argv[1]))["benchmarks"][0]; print(c.get("median_us","-"), c.get("p99_us","-"))' \
      "$work/play.json" >> "$work/play.$b"
  done
done

# --- Drawn frames: the worst of 600, menu and run, off-screen ---
for _ in $(seq 1 "$frames_rounds"); do
  for b in new old; do
    dir="$new"; [ $b = old ] && dir="$old"
    for what in menu run; do
      DRAW_BENCH_CORES="$cores" "$here/draw_bench.sh" "$what" "$dir/spindrel" 600 |
        sed -nE 's/.*worst +([0-9.]+) ms +mean.*/\1/p' >> "$work/draw.$what.$b"
    done
  done
done
if [ "${PEERS_LONG:-0}" = 1 ]; then
  for b in new old; do
    dir="$new"; [ $b = old ] && dir="$old"
    DRAW_BENCH_CORES="$cores" "$here/draw_bench.sh" run "$dir/spindrel" 36000 |
      sed -nE 's/.*over 33 ms ([0-9]+).*/\1/p' > "$work/long.$b"
  done
fi

# --- In a window: launch, idle, memory ---
Xvfb "$display" -screen 0 1080x1920x24 -br -nolisten tcp >/dev/null 2>&1 &
xpid=$!
sleep 1
export DISPLAY="$display"
programs=(new old)
export PATH="$PATH:/usr/games"  # where Debian puts the peers
command -v trackballs >/dev/null && programs+=(trackballs)
command -v etr >/dev/null && programs+=(etr)

# Prints "<launch ms> <idle cores> <fps or -> <peak RSS KiB>" for one launch of $1.
one() {
  local who="$1" home; home="$(mktemp -d -p "$work")"
  local cmd=()
  case "$who" in
    new) cmd=("$new/spindrel" --data-dir "$home/data") ;;
    old) cmd=("$old/spindrel" --data-dir "$home/data") ;;
    trackballs) cmd=(trackballs) ;;
    etr) cmd=(etr) ;;
  esac
  mkdir -p "$home/data"
  local t0; t0=$(date +%s%N)
  HOME="$home" SDL_AUDIODRIVER=dummy SPINDREL_FRAME_TIMES=1 LP_NUM_THREADS=2 taskset -c "$cores" "${cmd[@]}" \
    >"$home/out.txt" 2>&1 &
  local pid=$! shown="-"
  # The screen's root is black (-br) and only this program draws on it: its first frame that
  # is not one flat colour is the first window content (a peer's window need not say its pid).
  for _ in $(seq 1 400); do
    local sd
    sd=$(import -window root -depth 8 png:- 2>/dev/null | convert - -colorspace gray -format "%[fx:standard_deviation]" info: 2>/dev/null || echo 0)
    if awk -v s="$sd" 'BEGIN { exit !(s > 0.01) }'; then
      shown=$(( ($(date +%s%N) - t0) / 1000000 ))
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  sleep "$settle"
  local hz; hz=$(getconf CLK_TCK)
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
  frames() { grep -c "\] frame [0-9]* drawn" "$home/data/spindrel.log" 2>/dev/null || true; }
  local c0 f0 s0 c1 f1 s1
  c0=$(ticks "$pid"); f0=$(frames); s0=$(date +%s%N)
  sleep "$idle_secs"
  c1=$(ticks "$pid"); f1=$(frames); s1=$(date +%s%N)
  local hwm; hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local wall; wall=$(echo "($s1 - $s0) / 1000000000" | bc -l)
  local fps="-"
  case "$who" in new|old) fps=$(echo "($f1 - $f0) / $wall" | bc -l) ;; esac
  echo "$shown $(echo "($c1 - $c0) / $hz / $wall" | bc -l) $fps ${hwm:-0}"
}
for _ in $(seq 1 "$rounds"); do
  for p in "${programs[@]}"; do one "$p" >> "$work/win.$p"; done
done

# --- Installed size: an install of each build into a prefix ---
installed() {
  local prefix; prefix="$(mktemp -d -p "$work")"
  cmake --install "$1" --prefix "$prefix" >/dev/null 2>&1 && du -sk "$prefix" | cut -f1 || echo "-"
}
size_new=$(installed "$new"); size_old=$(installed "$old")

keep

# --- The table ---
col() { cut -d' ' -f"$2" "$1" 2>/dev/null | { grep -v '^-$' || true; } | med; }
printf '\nOne run, %d rounds, cores %s, load %s at the end\n' "$rounds" "$cores" "$(cut -d' ' -f1 /proc/loadavg)"
printf '%-44s %10s %10s %7s  %s\n' "figure" "new" "old" "new/old" "goal"
row() { printf '%-44s %10s %10s %7s  %s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"; }
row "headless play frame, median (us)" "$(col "$work/play.new" 1)" "$(col "$work/play.old" 1)" "< 8"
row "headless play frame, p99 (us)" "$(col "$work/play.new" 2)" "$(col "$work/play.old" 2)" "< 20"
row "drawn frame, worst of 600, menu (ms)" "$(med < "$work/draw.menu.new")" "$(med < "$work/draw.menu.old")" "< 16"
row "drawn frame, worst of 600, run (ms)" "$(med < "$work/draw.run.new")" "$(med < "$work/draw.run.old")" "< 16"
if [ -s "$work/long.new" ]; then
  row "ten-minute drawn run, frames over 33 ms" "$(cat "$work/long.new")" "$(cat "$work/long.old")" "0"
fi
fastest="-"
for p in "${programs[@]}"; do
  case "$p" in new|old) continue ;; esac
  l=$(col "$work/win.$p" 1)
  if [ "$l" != "-" ] && { [ "$fastest" = "-" ] || awk -v a="$l" -v b="$fastest" 'BEGIN { exit !(a < b) }'; }; then
    fastest="$l"
  fi
done
row "launch to first window content (ms)" "$(col "$work/win.new" 1)" "$(col "$work/win.old" 1)" "< 0.7 x fastest peer"
row "idle main menu in the window (cores)" "$(col "$work/win.new" 2)" "$(col "$work/win.old" 2)" "< 0.3 at 60 fps"
row "  its frame rate (fps)" "$(col "$work/win.new" 3)" "$(col "$work/win.old" 3)" "60"
row "peak RSS in the window (MiB)" "$(col "$work/win.new" 4 | awk '{ printf "%.1f", $1 / 1024 }')" \
  "$(col "$work/win.old" 4 | awk '{ printf "%.1f", $1 / 1024 }')" "< 110"
row "installed (MiB, an install into a prefix)" "$(awk -v k="$size_new" 'BEGIN { printf "%.2f", k / 1024 }')" \
  "$(awk -v k="$size_old" 'BEGIN { printf "%.2f", k / 1024 }')" "< 5"
if [ "${#programs[@]}" -gt 2 ]; then
  printf '\npeers in the same run (launch ms, idle cores, peak RSS MiB), and the new build as a ratio to each\n'
  for p in "${programs[@]}"; do
    case "$p" in new|old) continue ;; esac
    l=$(col "$work/win.$p" 1); c=$(col "$work/win.$p" 2); r=$(col "$work/win.$p" 4 | awk '{ printf "%.1f", $1 / 1024 }')
    printf '  %-12s launch %8s (new/peer %s)  idle %6s (new/peer %s)  RSS %7s (new/peer %s)\n' "$p" \
      "$l" "$(ratio "$(col "$work/win.new" 1)" "$l")" "$c" "$(ratio "$(col "$work/win.new" 2)" "$c")" \
      "$r" "$(ratio "$(col "$work/win.new" 4 | awk '{ printf "%.1f", $1 / 1024 }')" "$r")"
  done
  printf '  fastest peer launch %s ms: new/fastest %s (goal < 0.70)\n' "$fastest" "$(ratio "$(col "$work/win.new" 1)" "$fastest")"
fi
