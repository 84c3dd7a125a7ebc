#!/usr/bin/env bash
# The game does not link SDL2_mixer, and runs that open no sound device (headless, off-screen)
# never load it: the dynamic loader's own list of the files it opens must not name it.
# Usage: mixer_not_loaded.sh SPINDREL
set -euo pipefail
exe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
if readelf -d "$exe" | grep NEEDED | grep -q SDL2_mixer; then
  echo "the game links SDL2_mixer at start-up"; fail=1
fi
for mode in --headless --offscreen; do
  LD_DEBUG=files "$exe" "$mode" --frames 3 --data-dir "$work/data$mode" >"$work/out" 2>"$work/loader$mode" \
    || { echo "$mode run failed"; cat "$work/out"; fail=1; }
  grep -q "file=libSDL2-2.0.so.0" "$work/loader$mode" || { echo "LD_DEBUG listed no files for $mode"; fail=1; }
  if grep -q "file=.*SDL2_mixer" "$work/loader$mode"; then echo "a $mode run loaded SDL2_mixer"; fail=1; fi
done
[ "$fail" = 0 ] && echo "SDL2_mixer is neither linked nor loaded by runs without a sound device"
exit $fail
