#!/usr/bin/env bash
# Inputs that once crashed, hung or were taken although wrong. Each row: the exit status the game
# must give, a part of its message, and the input. Usage: bad_inputs.sh SPINDREL GENERATED_ASSETS SOURCE_ASSETS
set -u
exe="$1"; gen="$2"; src="$3"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failed=0; ran=0

# run STATUS MESSAGE ARGS...: the game (headless, 60 frames unless given) must exit with STATUS
# within 60 s and print MESSAGE on standard error or output.
run() {
  local want="$1" msg="$2"; shift 2
  local data="$work/data.$ran"
  ran=$((ran + 1))
  timeout 60 "$exe" --headless --data-dir "$data" "$@" > "$work/out" 2>&1
  local got=$?
  local line
  line=$(grep -m1 -F -- "$msg" "$work/out")
  if [ "$got" != "$want" ] || [ -z "$line" ]; then
    echo "FAIL: $* -> status $got (want $want), message '$msg' $( [ -z "$line" ] && echo missing)"
    sed 's/^/    /' "$work/out" | head -5
    failed=$((failed + 1))
  else
    printf '%-44s %s  %s\n' "$*" "$got" "$line"
  fi
}

# scenario STATUS MESSAGE TEXT: a scenario file holding TEXT.
scenario() {
  printf '%s\n' "$3" > "$work/s.scn"
  run "$1" "$2" --scenario "$work/s.scn"
}

# asset STATUS MESSAGE FILE PYTHON: a copy of asset FILE changed by PYTHON (on the text t),
# found before the game's own.
asset() {
  local dir="$work/assets.$ran"
  mkdir -p "$dir/$(dirname "$3")"
  python3 - "$src/$3" "$dir/$3" "$4" <<'PY'
import sys
t = open(sys.argv[1], encoding="utf-8").read()
exec(sys.argv[3])
open(sys.argv[2], "w", encoding="utf-8").write(t)
PY
  SPINDREL_ASSETS="$dir:$gen:$src" run "$1" "$2" --frames 5
}

echo "== command line"
run 2 "--screen: expected WIDTHxHEIGHT" --screen 720x1280junk
run 2 "--screen: expected WIDTHxHEIGHT" --screen 720x1280x5
run 2 "--screen: expected WIDTHxHEIGHT" --screen 4294967297x1
run 2 "--screen: expected WIDTHxHEIGHT" --screen 0x100
run 2 "--frames: expected a whole number" --frames -5
run 2 "--frames: expected a whole number" --frames 3e9
run 2 "--frames: expected a whole number" --frames 99999999999
run 2 "--seed: expected a whole number" --seed 18446744073709551616
run 2 "--seed: expected a whole number" --seed -1
run 2 "is not a regular file" --scenario "$work"
run 2 "no scenario file ''" --scenario ''
run 2 "is not a regular file" --scenario /dev/zero
head -c 2000000 /dev/zero | tr '\0' '#' > "$work/big.scn"
run 2 "too large for a scenario" --scenario "$work/big.scn"
run 2 "--lang: expected a language tag" --lang 한국어
run 2 "--lang: expected a language tag" --lang 'en US'
run 2 "--data-dir: the data folder needs a name" --data-dir ''
run 0 "" --lang ko-KR --screen 16384x1 --frames 3

echo "== environment"
# plain STATUS MESSAGE ENV... -- ARGS...: the game started with ENV (env's own words) and ARGS must
# exit with STATUS and print MESSAGE as its only line that is not a log line (none when MESSAGE
# is empty): never an invisible run, never a cause said twice or buried in a library's noise.
wrap=()
plain() {
  local want="$1" msg="$2"; shift 2
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  ran=$((ran + 1))
  "${wrap[@]}" env "${envs[@]}" timeout 60 "$exe" --data-dir "$work/data.$ran" "$@" > "$work/out" 2>&1
  local got=$? lines want_lines=1
  [ -z "$msg" ] && want_lines=0
  lines=$(grep -v '^\[' "$work/out" | wc -l)
  if [ "$got" != "$want" ] || ! grep -q -F -- "$msg" "$work/out" || [ "$lines" != "$want_lines" ]; then
    echo "FAIL: ${envs[*]} $* -> status $got (want $want), $lines plain lines:"; sed 's/^/    /' "$work/out" | head -8
    failed=$((failed + 1))
  else
    printf '%-44s %s  %s\n' "${envs[*]} $*" "$got" "$(grep -v '^\[' "$work/out")"
  fi
}
plain 2 "no display: DISPLAY and WAYLAND_DISPLAY are not set" -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -- --frames 30
plain 2 "no display: the display :97 cannot be reached" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97 -- --frames 30
# No font with Hangul: one line naming the cause and the fix.
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' > "$work/fonts.conf"
plain 2 "no installed font covers Hangul" FONTCONFIG_FILE="$work/fonts.conf" -- --offscreen --frames 3
# No usable GL driver: the cause in one line, none of Mesa's own.
plain 2 "cannot open a 720x1280 off-screen surface" LIBGL_DRIVERS_PATH="$work/no-drivers" -- --offscreen --frames 3
# A drawing run that ends before its first frame still checks the play scene: there its compile
# waits for the first frame, and starts at the end when none was drawn.
mkdir -p "$work/broken/scenes"
python3 - "$src/scenes/Play.json" "$work/broken/scenes/Play.json" <<'PY'
import sys
t = open(sys.argv[1], encoding="utf-8").read()
open(sys.argv[2], "w", encoding="utf-8").write(t.replace('"operation": "GameStart"', '"operation": "NoSuchOp"', 1))
PY
plain 2 'no component with the operation "NoSuchOp"' SPINDREL_ASSETS="$work/broken:$gen:$src" -- --offscreen --frames 0
# A window on a machine with no sound card (a device that cannot open): nothing from ALSA.
if command -v xvfb-run > /dev/null; then
  wrap=(xvfb-run -a -s "-screen 0 1280x1024x24")
  plain 0 "" SDL_AUDIODRIVER=alsa AUDIODEV=hw:97 -- --frames 30
  wrap=()
fi

echo "== scenario numbers"
scenario 2 ":1:8: frames must be a whole number 0..10000000, got '1e999'" "frames 1e999"
scenario 2 "frames must be a whole number" "frames 3e9"
scenario 2 "frames must be a whole number" "frames nan"
scenario 2 "frames must be a whole number" "frames inf"
scenario 2 "frames must be a whole number" "frames 2147483648"
scenario 2 "frames must be a whole number" "frames 1.5"
scenario 0 "" "wait 1e-400"
scenario 2 ":1:6: wait must be a number of seconds" "wait 1e999"
scenario 2 "tap must be a coordinate" "tap 1e39 5"
scenario 2 ":1:9: press must be a coordinate" "press 5 1e40"
scenario 2 "until must be a number of seconds" "until time.frame == 5 within nan"
scenario 2 ":2:1: pref.KEY takes a whole number" "frames 1
set pref.coin 1e20"
scenario 2 "time.scale takes a number 0..100" "set time.scale inf"

echo "== data files"
asset 2 "(/objects/0/position): expected [x, y, z] of numbers, element 0 is out of range" scenes/Logo.json 't = t.replace("\"position\": [\n    0,", "\"position\": [\n    1e39,", 1)'
asset 2 ": number out of range: 1e999" scenes/Logo.json 't = t.replace("\"position\": [\n    0,", "\"position\": [\n    1e999,", 1)'
asset 2 ": number out of range: 1e999" materials/sky.json 't = t.replace("0.7", "1e999")'
asset 2 "(/_Exponent): \"_Exponent\": number out of range" materials/sky.json 't = t.replace("0.7", "1e39")'
asset 2 ": number out of range: 1e999" config/integrity.json 't = t.replace("{", "{\"comment\": 1e999,", 1)'
asset 2 ": number out of range: 1e999" config/game.json 't = t.replace("{", "{\"comment\": 1e999,", 1)'
asset 2 "nested deeper than 100 levels" scenes/Logo.json 't = t.replace("\"objects\": [", "\"objects\": [" + "{\"name\": \"N\", \"children\": [" * 10000 + "]}" * 10000 + ",", 1)'
asset 2 "nested deeper than 100 levels" scenes/Logo.json 't = t.replace("\"main\": true", "\"main\": " + "[" * 100000 + "]" * 100000, 1)'
asset 2 "OBJ_SoundIMG: needs at least 4 elements, got 3" scenes/Play.json 'i = t.index("\"OBJ_SoundIMG\""); j = t.index("]", i); t = t[:t.rindex(",", i, j)] + t[j:]'
asset 2 "Button.operation: target Main Camera has no component with the operation \"NoSuchOp\"" scenes/Play.json 't = t.replace("\"operation\": \"GameStart\"", "\"operation\": \"NoSuchOp\"", 1)'
asset 2 "Button.target: no object at path 'Nowhere'" scenes/Play.json 'i = t.index("\"operation\": \"SkinMenuOpen\""); j = t.rindex("\"target\": ", 0, i); k = t.index(",", j); t = t[:j] + "\"target\": \"Nowhere\"" + t[k:]'
asset 2 "GameMnger.OBJ_StageGroup: needs at least 1 elements, got 0" scenes/Play.json 'i = t.index("\"OBJ_StageGroup\": ["); j = t.index("]", i); t = t[:i] + "\"OBJ_StageGroup\": [" + t[j:]'
asset 2 "BallControl.Sound: needs at least 4 elements, got 1" scenes/Play.json 'i = t.index("\"audio/sfx_0_coin.wav\""); j = t.index("]", i); t = t[:i] + "\"audio/sfx_0_coin.wav\"" + t[j:]'

echo "== damaged pictures"
# truncated STATUS MESSAGE FILE: a copy of the generated picture FILE cut after its header (a
# good size, no pixels), found before the game's own.
truncated() {
  local dir="$work/assets.$ran"
  mkdir -p "$dir/$(dirname "$3")"
  head -c 120 "$gen/$3" > "$dir/$3"
  SPINDREL_ASSETS="$dir:$gen:$src" run "$1" "$2" --frames 5
}
truncated 2 "sprite 'textures/icon_play.png': cannot decode the image" textures/icon_play.png
truncated 2 "texture 'textures/coin_face.png': not a readable image" textures/coin_face.png

echo "== not a regular file"
# special KIND FILE MESSAGE: a folder, a FIFO or a link (to a good copy) where the asset FILE
# should be, found before the game's own: a clear error and status 2, never a hang.
special() {
  local dir="$work/assets.$ran"
  mkdir -p "$dir/$(dirname "$2")"
  case "$1" in
    folder) mkdir "$dir/$2" ;;
    fifo) mkfifo "$dir/$2" ;;
    link) cp "$(SPINDREL_ASSETS="$gen:$src" bash -c "[ -e '$gen/$2' ] && echo '$gen/$2' || echo '$src/$2'")" "$dir/$2.real"
          ln -s "$dir/$2.real" "$dir/$2" ;;
  esac
  SPINDREL_ASSETS="$dir:$gen:$src" run 2 "$3" --frames 5
}
for kind in folder fifo link; do
  what="it is a folder, not a file"
  [ "$kind" = fifo ] && what="it is a FIFO, not a file"
  [ "$kind" = link ] && what="it is a symbolic link, not a file"
  special "$kind" scenes/Logo.json "$what"
  special "$kind" materials/sky.json "$what"
  special "$kind" config/game.json "$what"
  special "$kind" config/integrity.json "$what"
  special "$kind" textures/coin_face.png "$what"
  special "$kind" textures/icon_play.png "$what"
  special "$kind" audio/sfx_0_coin.wav "$what"
done
mkfifo "$work/fifo.scn"
run 2 "is not a regular file" --scenario "$work/fifo.scn"

echo "== outside settings out of range"
for v in 1e300 inf nan 9.3e18 2147483648 1e15; do
  run 2 "games.signinFrames: '$v' is" --outside "games.signinFrames=$v"
done
run 2 "games.signinFrames: '5\\nx' is not a number" --outside "games.signinFrames=5
x"

echo "$ran cases: $((ran - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
