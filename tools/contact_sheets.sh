#!/usr/bin/env bash
# Draws the two contact sheets of the player's looks with the game itself, off-screen:
#   docs/looks/tracks.png  the 20 tracks (cylinder and sky), numbered as the track menu shows them
#   docs/looks/skins.png   the 36 skins, each on the ball
# Usage: tools/contact_sheets.sh [SPINDREL]   (default build/release/spindrel; needs ImageMagick)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
exe="${1:-$top/build/release/spindrel}"
exe="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/shots" "$top/docs/looks"
font="$(fc-match -f "%{file}" sans-serif:bold)"

{
  echo "until scene.name == Play within 3"
  echo "frames 2"
  echo "set Canvas.active false"
  for i in $(seq 0 19); do
    echo "set GameMnger.Num_TempTrack $i"
    echo "call GameMnger.TrackBtnCheck"
    echo "call GameMnger.TrackColor"
    echo "frames 1"
    printf 'screenshot track_%02d.png\n' "$i"
  done
  # Close to the ball, a little above it, so its skin fills the picture.
  echo 'set "Main Camera.position" (0, -0.1, -4.9)'
  echo 'set "Main Camera.rotation" (3, 180, 0)'
  for i in $(seq 0 35); do
    printf 'call Canvas/SkinMenu/Grid/Slot%02d:SkinSelect.SelectSkin2\n' "$i"
    echo "frames 1"
    printf 'screenshot skin_%02d.png\n' "$i"
  done
} > "$work/sheets.scn"

( cd "$work/shots" && "$exe" --offscreen --seed 1 --data-dir "$work/data" --scenario "$work/sheets.scn" >/dev/null 2>&1 ) \
  || { echo "contact_sheets: the game run failed" >&2; exit 1; }

labels=()
for i in $(seq 0 19); do labels+=(-label "$((i + 1))" "$work/shots/$(printf 'track_%02d.png' "$i")"); done
montage "${labels[@]}" -tile 10x2 -geometry 180x320+6+6 -font "$font" -pointsize 28 -background '#1B2A49' -fill white \
  "$top/docs/looks/tracks.png"
labels=()
for i in $(seq 0 35); do
  convert "$work/shots/$(printf 'skin_%02d.png' "$i")" -gravity center -crop 460x460+0+0 +repage "$work/shots/crop_$i.png"
  labels+=(-label "$i" "$work/shots/crop_$i.png")
done
montage "${labels[@]}" -tile 9x4 -geometry 160x160+6+6 -font "$font" -pointsize 22 -background '#1B2A49' -fill white \
  "$top/docs/looks/skins.png"
echo "wrote docs/looks/tracks.png and docs/looks/skins.png"
