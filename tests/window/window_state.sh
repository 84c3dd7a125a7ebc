#!/usr/bin/env bash
# The window opens at the size and full-screen state it had when the player last quit: a first
# launch writes window.json in the data folder; a size written there is the next window's; a
# full-screen window keeps the windowed size for later.
# Usage: window_state.sh SPINDREL
set -euo pipefail
exe="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/setup.sh installs it)"; exit 1; }

launch() {
  rm -f "$data/spindrel.log"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1" --data-dir "$2" > "$2/out.txt" 2>&1 &
    pid=$!
    # Quit once the window is up and drawing (at most 15 s).
    for i in $(seq 1 150); do grep -q "first frame drawn" "$2/spindrel.log" 2>/dev/null && break; sleep 0.1; done
    sleep 0.5
    if [ -n "$3" ]; then   # F11 on and off again: the window gets its own size back
      w=$(xdotool search --pid $pid | head -n 1)
      xdotool key --window "$w" F11; sleep 1; xdotool key --window "$w" F11; sleep 1.5
      xdotool getwindowgeometry "$w" | sed -n "s/ *Geometry: //p" > "$2/geometry.txt"
    fi
    kill $pid   # SIGTERM: the game quits as from the window close button
    wait $pid || true
  ' _ "$exe" "$data" "${1:-}"
  grep -o "window: [0-9]*x[0-9]* drawable" "$data/spindrel.log" | head -n 1
}

first=$(launch)
echo "first launch: $first"
[ -s "$data/window.json" ] || { echo "no window.json after the first launch"; exit 1; }
grep -q '"width":[1-9]' "$data/window.json" || { echo "window.json holds no size: $(cat "$data/window.json")"; exit 1; }

echo '{"width":360,"height":640,"fullScreen":false}' > "$data/window.json"
second=$(launch)
echo "remembered size: $second"
[ "$second" = "window: 360x640 drawable" ] || { echo "the window did not open at the remembered 360x640"; exit 1; }

# F11 twice with no window manager: the size kept is the window's own, not the full screen's.
launch f11 > /dev/null
geometry=$(cat "$data/geometry.txt")
echo "after F11 twice: the window is $geometry, window.json holds $(cat "$data/window.json")"
grep -Eq "\"width\":${geometry%x*}[,}]" "$data/window.json" && grep -Eq "\"height\":${geometry#*x}[,}]" "$data/window.json" \
  || { echo "window.json does not hold the window's own size $geometry"; exit 1; }

echo '{"width":360,"height":640,"fullScreen":true}' > "$data/window.json"
third=$(launch)
echo "full screen: $third"
[ "$third" = "window: 1280x1024 drawable" ] || { echo "the window did not open full screen"; exit 1; }
grep -q '"fullScreen":true' "$data/window.json" || { echo "full screen was not kept: $(cat "$data/window.json")"; exit 1; }
grep -q '"width":360' "$data/window.json" && grep -q '"height":640' "$data/window.json" \
  || { echo "the windowed size was not kept under full screen: $(cat "$data/window.json")"; exit 1; }

echo '{"width":"wide"' > "$data/window.json"   # a broken file: the default window, no failure
fourth=$(launch)
echo "broken file: $fourth"
[ "$fourth" = "$first" ] || { echo "a broken window.json did not give the default window"; exit 1; }

# A kept size larger than the screen is fitted into it.
echo '{"width":16384,"height":1920,"fullScreen":false}' > "$data/window.json"
fitted=$(launch)
echo "kept 16384x1920: $fitted"
size=${fitted#window: }; size=${size% drawable}
[ "${size%x*}" -le 1280 ] && [ "${size#*x}" -le 1024 ] || { echo "the window was not fitted to the 1280x1024 screen"; exit 1; }

# A folder or a FIFO named window.json: one line saying so and status 2, never an abort or a hang.
for kind in folder fifo; do
  rm -rf "$data/window.json"
  if [ "$kind" = folder ]; then mkdir "$data/window.json"; else mkfifo "$data/window.json"; fi
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" timeout 30 "$exe" --data-dir "$data" > "$data/bad.txt" 2>&1 || status=$?
  grep -q "window.json: cannot read the window's state: it is a" "$data/bad.txt" && [ "$status" = 2 ] \
    || { echo "a $kind named window.json: status $status, $(cat "$data/bad.txt")"; exit 1; }
  echo "a $kind named window.json: status 2, $(grep -o 'cannot read.*' "$data/bad.txt")"
done
rm -rf "$data/window.json"
