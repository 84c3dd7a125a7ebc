#!/usr/bin/env bash
# The game started as a player starts it opens its window; a screenshot of the real window
# (taken by the X server, not by the game) shows the main menu with its PLAY control in its place.
# Usage: xvfb_window.sh SPINDREL OUTPUT.png
set -euo pipefail
exe="$1"; shot="$2"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/setup.sh installs it)"; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is missing (tools/setup.sh installs it)"; exit 1; }
command -v import >/dev/null || { echo "import (ImageMagick) is missing (tools/setup.sh installs it)"; exit 1; }

# The share of PLAY's orange in the band where PLAY sits on the menu (the logo's coin is orange
# too, higher up). Given to the inner shell as text: xvfb-run is a plain sh, which drops
# exported functions.
share='play_share() {
  convert "$1" -gravity north -crop 30%x6%+0+$(( $(identify -format %h "$1") * 60 / 100 )) +repage \
    -fuzz 12% -fill black +opaque "#FFB300" -fill white -opaque "#FFB300" -format "%[fx:mean]" info:
}'
eval "$share"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$share"'
  . "$4"
  "$1" --data-dir "$2" > "$2/out.txt" 2>&1 &
  pid=$!
  wid=$(find_window 100)
  # The logo lasts two seconds; photograph the window until the menu shows (at most 20 s),
  # then once more a moment later, when its entrance has settled.
  for i in $(seq 1 80); do
    sleep 0.25
    import -window "${wid:-root}" "$3"
    awk -v v="$(play_share "$3")" "BEGIN { exit !(v > 0.5) }" && break
  done
  sleep 1
  import -window "${wid:-root}" "$3"
  kill $pid
  wait $pid || true
' _ "$exe" "$data" "$shot" "$(cd "$(dirname "$0")" && pwd)/find_window.sh"

grep -q "window: " "$data/spindrel.log" || { echo "no window was opened"; cat "$data/spindrel.log"; exit 1; }
orange=$(play_share "$shot")
echo "PLAY's orange in its band of the window: $orange"
awk -v v="$orange" 'BEGIN { exit !(v > 0.5) }' || { echo "the main menu is not on screen"; exit 1; }
