#!/usr/bin/env bash
# A new player's first minutes, in the real window under Xvfb, driven by the X server's own
# mouse (xdotool) as a player would drive it: the first launch's menu, PLAY, the tap guide, a
# first run with one tap that gets the ball past the first block, the crash, the continue
# offer paid for with the video, the crash of the continued run and its results card, home to
# the menu, a second run; then a second launch, whose menu shows the saved values from its
# first drawn frame, and thirty visits to the options, after which PLAY keeps its size. Each step is checked on the window's pixels (taken by the X server,
# not by the game) and kept as a screenshot in OUT_DIR, to be looked at.
# Usage: playthrough.sh SPINDREL OUT_DIR. Exits 77 (skipped) when Xvfb or xdotool is missing.
set -uo pipefail

# Inside the X server (the script runs itself there, below): the play-through.
. "$(dirname "$0")/find_window.sh"
play() {
  exe="$1"; out="$2"; data="$3"
  "$exe" --data-dir "$data" > "$data/out.txt" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  fail() { echo "FAIL: $*"; tail -n 20 "$data/spindrel.log" || true; exit 1; }

  wid=$(find_window 150)
  [ -n "$wid" ] || fail "no window named Spindrel"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  echo "window $WIDTH x $HEIGHT"

  # Where things are, as fractions of the window (the menu's layout on a 9:16 window).
  tap_at() { xdotool mousemove --window "$wid" "$(awk -v f="$1" -v w="$WIDTH" 'BEGIN{printf "%d", f*w}')" \
                                              "$(awk -v f="$2" -v h="$HEIGHT" 'BEGIN{printf "%d", f*h}')" click 1; }
  shot() { import -window "$wid" "$out/$1.png"; echo "  $1.png"; }
  # Share of a box (fractions x y w h of the window) in a colour, in the last picture NAME.
  share() {
    local name="$1" colour="$2" x="$3" y="$4" w="$5" h="$6" fuzz="${7:-12%}" W H
    read -r W H <<< "$(identify -format "%w %h" "$out/$name.png")"
    convert "$out/$name.png" -crop "$(awk -v a="$w" -v b="$h" -v c="$x" -v d="$y" -v W="$W" -v H="$H" \
        'BEGIN{printf "%dx%d+%d+%d", a*W, b*H, c*W, d*H}')" +repage \
      -fuzz "$fuzz" -fill black +opaque "$colour" -fill white -opaque "$colour" -format "%[fx:mean]" info:
  }
  more() { awk -v v="$1" -v m="$2" 'BEGIN { exit !(v > m) }'; }
  # PLAY's orange in its place; the cards' navy (close: the sky is a greyer navy) in the upper
  # part of the window; the tap guide's navy label over the road.
  menu_up() { more "$(share "$1" "#FFB300" 0.35 0.60 0.30 0.05)" 0.5; }
  panel_up() { more "$(share "$1" "#1B2A49" 0.1 0.05 0.8 0.4 4%)" 0.08; }
  guide_up() { more "$(share "$1" "#1B2A49" 0.2 0.76 0.6 0.02 4%)" 0.4; }
  # The sky beside the road in the peach of the play scene's file, which no track has.
  peach() { more "$(share "$1" "#FFE3C2" 0.0 0.30 0.12 0.25)" 0.5; }
  # Centre of the largest patch of a colour in the last picture NAME, as "x y" in window pixels.
  find_colour() {
    convert "$out/$1.png" -fuzz 10% -fill black +opaque "$2" -fill white -opaque "$2" -trim \
      -format "%[fx:page.x+w/2] %[fx:page.y+h/2] %w" info: 2>/dev/null
  }

  # Photographs NAME every quarter second until CHECK NAME holds, for at most TRIES pictures.
  wait_for() {
    local check="$1" name="$2" tries="$3"
    for i in $(seq 1 "$tries"); do
      sleep 0.25
      shot "$name" > /dev/null
      "$check" "$name" && return 0
    done
    return 1
  }

  echo "first launch: the logo, then the main menu"
  wait_for menu_up 01_first_launch 40 || fail "the main menu with PLAY is not on screen 10 s after the launch"
  sleep 1
  shot 01_first_launch

  echo "PLAY: the first run, with the tap guide"
  tap_at 0.5 0.62
  start=$(date +%s.%N)
  sleep 1
  shot 02_tap_guide
  menu_up 02_tap_guide && fail "PLAY is still on screen after it was clicked"
  guide_up 02_tap_guide || fail "the tap guide is not on screen"

  # The stages begin 4 s after PLAY; the first block, across the left half of the road,
  # reaches the ball 8.8 s after it. One tap about a quarter of a second before throws the ball
  # clear of it; with no turn after it, the tower on the right ends the run.
  sleep "$(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN{d=7.2-(n-s); print (d>0?d:0)}')"
  shot 03_first_block_coming
  sleep "$(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN{d=8.4-(n-s); print (d>0?d:0)}')"
  tap_at 0.5 0.45
  echo "tapped $(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN{printf "%.2f", n-s}') s after PLAY"
  wait_for panel_up 04_crash_offer 40 || fail "no game-over panel within 10 s of the tap"
  t=$(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN{printf "%.1f", n-s}')
  echo "the crash: the offer is up $t s after PLAY"
  # A slow machine draws few frames and the tap may come at another moment of the game: the
  # run may end at the first block then, which is a crash all the same.
  awk -v t="$t" 'BEGIN { exit !(t > 9.2) }' || echo "  (the run ended at the first block: the tap came at another moment of the game)"
  sleep 1.5
  shot 05_continue_offer
  panel_up 05_continue_offer || fail "the continue offer went away within 2 s"

  echo "the video pays for the continue"
  read -r vx vy vw <<< "$(find_colour 05_continue_offer "#7C4DFF")"
  [ -n "${vw:-}" ] && [ "${vw%.*}" -gt 20 ] || fail "no video control on the offer (a new player has too few coins for 20)"
  xdotool mousemove --window "$wid" "${vx%.*}" "${vy%.*}" click 1
  sleep 1.5
  shot 06_video
  grep -q "ads: showing a rewarded video" "$data/spindrel.log" || fail "the video control showed no video"
  for i in $(seq 1 60); do
    grep -q "ads: video " "$data/spindrel.log" && break
    sleep 0.25
  done
  grep -q "ads: video finished" "$data/spindrel.log" || fail "the video did not play to its end: $(grep "ads: video" "$data/spindrel.log")"
  # The reward comes 0.1 s of the slowed clock after the video.
  sleep 1.5
  shot 07_continued
  panel_up 07_continued && fail "the run did not go on after the video"

  # The continued run: left alone, the ball runs into the next obstacle; no offer this time.
  wait_for panel_up 08_results_card 80 || fail "the continued run did not end within 20 s"
  sleep 2.5
  shot 08_results_card
  panel_up 08_results_card || fail "the results card went away by itself"

  echo "home to the menu"
  tap_at 0.5 0.91
  sleep 1
  shot 09_menu_after_run
  menu_up 09_menu_after_run || fail "the home control did not bring the main menu back"
  sleep 3
  shot 10_menu_counted

  echo "a second run: no guide, the stages at once"
  tap_at 0.5 0.62
  sleep 1
  shot 11_second_run
  menu_up 11_second_run && fail "PLAY did not start the second run"
  guide_up 11_second_run && fail "the tap guide shows on the second run"
  sleep 4
  shot 12_second_run_later
  kill $pid
  wait $pid || true

  echo "a returning player's launch: the saved values from the first drawn frame of the menu on"
  # The game's own picture of the first frame it draws of the play scene, in the window.
  ( cd "$out" && "$exe" --data-dir "$data" --scenario "$here/first_play_frame.scn" ) >> "$data/out.txt" 2>&1 \
    || fail "the first-frame scenario failed: $(tail -n 3 "$data/out.txt")"
  peach 13_first_play_frame && fail "the first drawn frame of the menu shows the unset play scene (peach sky)"
  # And the X server's pictures of a launch as the player starts it.
  "$exe" --data-dir "$data" >> "$data/out.txt" 2>&1 &
  pid=$!
  wid=$(find_window 150)
  [ -n "$wid" ] || fail "no window named Spindrel at the second launch"
  # Photographs as fast as the X server gives them, from the logo until PLAY is up: none may
  # show the play scene as its file has it (the peach sky of no track, 0 coins, LV 0).
  for i in $(seq 1 80); do
    shot "13_relaunch_$(printf %02d "$i")" > /dev/null
    peach "13_relaunch_$(printf %02d "$i")" && fail "picture $i of the second launch shows the unset play scene (13_relaunch_$(printf %02d "$i").png)"
    menu_up "13_relaunch_$(printf %02d "$i")" && break
  done
  menu_up "13_relaunch_$(printf %02d "$i")" || fail "the main menu is not up at the second launch"
  echo "  $i pictures up to the menu"
  sleep 1

  echo "thirty visits to the options leave PLAY its size"
  # PLAY's width: the orange across its band, at its widest over a little more than one pulse.
  play_width() {
    local w best=0
    for j in 1 2 3 4 5 6 7 8 9 10 11 12; do
      shot "$1" > /dev/null
      w=$(convert "$out/$1.png" -crop "$(awk -v W="$WIDTH" -v H="$HEIGHT" 'BEGIN{printf "%dx%d+0+%d", W, 0.2*H, 0.52*H}')" +repage \
            -fuzz 10% -fill black +opaque "#FFB300" -fill white -opaque "#FFB300" -trim -format "%w" info: 2>/dev/null)
      [ "${w:-0}" -gt "$best" ] && best=$w
      sleep 0.2
    done
    echo "$best"
  }
  before=$(play_width 14_play_before)
  [ "$before" -gt $((WIDTH / 3)) ] || fail "PLAY is not on screen before the visits ($before px wide)"
  tap_at 0.733 0.904
  sleep 0.5
  shot 15_options
  read -r cx cy cw <<< "$(find_colour 15_options "#FFB300")"
  [ -n "${cw:-}" ] && [ "${cw%.*}" -gt 20 ] || fail "the options screen has no close control"
  for i in $(seq 1 30); do
    [ "$i" -gt 1 ] && { tap_at 0.733 0.904; sleep 0.25; }
    xdotool mousemove --window "$wid" "${cx%.*}" "${cy%.*}" click 1
    sleep 0.3
  done
  menu_up 15_options && fail "the options screen did not open"
  after=$(play_width 16_play_after_30_visits)
  echo "  PLAY at its widest: $before px at the launch, $after px after 30 visits"
  awk -v a="$after" -v b="$before" 'BEGIN { exit !(a <= b * 1.04 && a >= b * 0.96) }' \
    || fail "PLAY changed size over 30 visits to the options: $before px, then $after px"
  kill $pid
  wait $pid || true
  trap - EXIT
}
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${PLAYTHROUGH_IN_X:-}" = 1 ]; then play "$@"; exit; fi

exe="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; out="$2"
for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup.sh installs it): skipped"; exit 77; }
done
mkdir -p "$out"
rm -f "$out"/*.png
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
PLAYTHROUGH_IN_X=1 xvfb-run -a -s "-screen 0 1280x1400x24" "$0" "$exe" "$out" "$data" || exit 1
grep -q "window: .*driver x11" "$data/spindrel.log" || { echo "the game did not open an X11 window"; exit 1; }
echo "play-through done; the pictures are in $out"
