#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what went where, and runs the installed game
# headless through a scenario from another folder, with nothing of the build folder to lean on.
# Usage: install_test.sh BUILD_DIR SCENARIO
set -euo pipefail
build="$1"; scn="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

fail=0
need() { [ -e "$prefix/$1" ] || { echo "missing from the install: $1"; fail=1; }; }
need bin/spindrel
need share/spindrel/scenes/build.json
need share/spindrel/scenes/Play.json
need share/spindrel/textures/road.png
need share/spindrel/textures/app_icon.png
need share/applications/com.spindrel.game.desktop
need share/metainfo/com.spindrel.game.metainfo.xml
for s in 16 32 48 64 128 256 512; do need "share/icons/hicolor/${s}x${s}/apps/com.spindrel.game.png"; done
[ "$fail" = 0 ] || exit 1

# Shipped stripped, with a debug link to the information kept in the build folder.
if readelf -S "$prefix/bin/spindrel" | grep -q '\.debug_info'; then echo "the installed binary still has debug information"; exit 1; fi
readelf -S "$prefix/bin/spindrel" | grep -q '\.gnu_debuglink' || { echo "the installed binary has no debug link"; exit 1; }
[ -s "$build/debug/spindrel.debug" ] || { echo "the debug information was not kept in $build/debug"; exit 1; }

# The desktop entry and the metainfo validate where the validators are installed.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/com.spindrel.game.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/com.spindrel.game.metainfo.xml"
elif command -v appstream-util >/dev/null; then
  appstream-util validate-relax --nonet "$prefix/share/metainfo/com.spindrel.game.metainfo.xml"
fi

# Moved away from where it was installed, the way a package manager's prefix differs from ours.
mv "$prefix" "$work/moved"
mkdir -p "$work/elsewhere" "$work/data"
cd "$work/elsewhere"
env -u SPINDREL_ASSETS "$work/moved/bin/spindrel" --headless --seed 1 --data-dir "$work/data" --scenario "$scn"
