#!/usr/bin/env bash
# The game started as a player starts it opens its window; a screenshot of the real window
# (taken by the X server, not by the game) shows the main menu with its PLAY control.
# Usage: xvfb_window.sh SPINDREL OUTPUT.png
set -euo pipefail
exe="$1"; shot="$2"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/setup.sh installs it)"; exit 1; }
command -v import >/dev/null || { echo "import (ImageMagick) is missing (tools/setup.sh installs it)"; exit 1; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" --data-dir "$2" > "$2/out.txt" 2>&1 &
  pid=$!
  # The logo lasts two seconds; wait for the play scene, then a little more.
  for i in $(seq 1 150); do
    grep -q "scene Play" "$2/spindrel.log" 2>/dev/null && break
    sleep 0.1
  done
  sleep 2
  import -window root "$3"
  kill $pid
  wait $pid || true
' _ "$exe" "$data" "$shot"

grep -q "window: " "$data/spindrel.log" || { echo "no window was opened"; cat "$data/spindrel.log"; exit 1; }
# Share of the screen in the PLAY control's orange.
orange=$(convert "$shot" -fuzz 12% -fill black +opaque "#FFB300" -fill white -opaque "#FFB300" -format "%[fx:mean]" info:)
echo "orange share of the window: $orange"
awk -v v="$orange" 'BEGIN { exit !(v > 0.005) }' || { echo "the main menu is not on screen"; exit 1; }
