#!/usr/bin/env bash
# A scene whose localiser leaves a listed slot empty, or has too few slots, is refused at load:
# exit status 2 and a line naming the file, the field, the slot and what it must show.
# Usage: refused_slots.sh SPINDREL GENERATED_ASSETS SOURCE_ASSETS
set -u
exe="$1"; gen="$2"; src="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets/scenes"
echo '{"scenes": ["Words"]}' > "$work/assets/scenes/build.json"
status=0
check() {  # check MAIN_MENU_JSON EXPECTED_TEXT
  cat > "$work/assets/scenes/Words.json" <<JSON
{"name": "Words", "objects": [
  {"name": "T", "components": [{"type": "Text", "text": "x"}]},
  {"name": "L", "components": [{"type": "LocalizingMnger", "MainMenuText": $1, "PlayMenuText": ["T", "T"]}]}]}
JSON
  out="$(SPINDREL_ASSETS="$work/assets:$gen:$src" "$exe" --headless --data-dir "$work/data" --frames 1 2>&1)"
  code=$?
  if [ $code -ne 2 ] || ! grep -F -- "$2" <<<"$out" | grep -qF "Words.json"; then
    echo "expected status 2 and '$2', got status $code:"; echo "$out"; status=1
  fi
}
full='["T","T","T","T","T","T","T","T","T","T","T","T","T","T"]'
check "${full/\"T\",\"T\",\"T\",\"T\",\"T\",\"T\",\"T\",\"T\"/\"T\",\"T\",\"T\",\"T\",\"T\",\"T\",\"T\",null}" \
  "LocalizingMnger.MainMenuText: [7]: empty; this slot must hold the text that shows select"
check '["T","T","T"]' "LocalizingMnger.MainMenuText: needs at least 14 elements, got 3"
# The slots the table leaves out may stay empty.
cat > "$work/assets/scenes/Words.json" <<JSON
{"name": "Words", "objects": [
  {"name": "T", "components": [{"type": "Text", "text": "x"}]},
  {"name": "L", "components": [{"type": "LocalizingMnger", "PlayMenuText": ["T", "T"],
   "MainMenuText": ["T","T",null,null,null,"T","T","T",null,null,null,"T","T","T"]}]}]}
JSON
SPINDREL_ASSETS="$work/assets:$gen:$src" "$exe" --headless --data-dir "$work/data" --frames 1 >/dev/null 2>&1 \
  || { echo "a scene with only the listed slots wired was refused"; status=1; }
exit $status
