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
need games/spindrel
need share/spindrel/scenes/build.json
need share/spindrel/scenes/Play.json
need share/spindrel/textures/road.png
need share/spindrel/textures/app_icon.png
need share/applications/com.spindrel.game.desktop
need share/metainfo/com.spindrel.game.metainfo.xml
need share/doc/spindrel/copyright
need share/doc/spindrel/changelog.gz
need share/man/man6/spindrel.6.gz
for s in 16 32 48 64 128 256 512; do need "share/icons/hicolor/${s}x${s}/apps/com.spindrel.game.png"; done
[ "$fail" = 0 ] || exit 1

# Shipped stripped, with a debug link to the information kept in the build folder.
if readelf -S "$prefix/games/spindrel" | grep -q '\.debug_info'; then echo "the installed binary still has debug information"; exit 1; fi
readelf -S "$prefix/games/spindrel" | grep -q '\.gnu_debuglink' || { echo "the installed binary has no debug link"; exit 1; }
[ -s "$build/debug/spindrel.debug" ] || { echo "the debug information was not kept in $build/debug"; exit 1; }

# Nothing of the build tree is written into the installed binary: it finds its assets beside
# itself, whatever becomes of the folders it was built in.
# Debug and sanitizer builds are never installed for real and carry their source places (asserts,
# the sanitizers' reports), so only an optimised build is held to it.
src="$(cd "$(dirname "$0")/../.." && pwd)"
cache="$build/CMakeCache.txt"
if grep -qE '^CMAKE_BUILD_TYPE:STRING=(Release|RelWithDebInfo|MinSizeRel)$' "$cache" \
   && ! grep -qE '^SPINDREL_(SANITIZE|TSAN):BOOL=ON$' "$cache"; then
  if strings "$prefix/games/spindrel" | grep -F -e "$build" -e "$src/"; then
    echo "the installed binary names the build tree (above)"; exit 1
  fi
fi

# The desktop entry starts the installed binary by its path; the entry, the metainfo (strictly)
# and the manual page validate (the setup script installs the validators).
grep -qx "Exec=$prefix/games/spindrel" "$prefix/share/applications/com.spindrel.game.desktop" \
  || { echo "the desktop entry does not start $prefix/games/spindrel:"; grep Exec "$prefix/share/applications/com.spindrel.game.desktop"; exit 1; }
desktop-file-validate "$prefix/share/applications/com.spindrel.game.desktop"
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/com.spindrel.game.metainfo.xml"
manwarn="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/share/man/man6/spindrel.6.gz" 2>&1 >/dev/null)"
[ -z "$manwarn" ] || { echo "the manual page has faults: $manwarn"; exit 1; }
# Every option of --help is in the page.
for o in $("$prefix/games/spindrel" --help | grep -oE -- '--[a-z-]+' | sort -u); do
  zcat "$prefix/share/man/man6/spindrel.6.gz" | grep -qF -- "${o//-/\\-}" || { echo "the manual page lacks $o"; exit 1; }
done

# Moved away from where it was installed, the way a package manager's prefix differs from ours.
mv "$prefix" "$work/moved"
mkdir -p "$work/elsewhere" "$work/data"
cd "$work/elsewhere"
env -u SPINDREL_ASSETS "$work/moved/games/spindrel" --headless --seed 1 --data-dir "$work/data" --scenario "$scn"
