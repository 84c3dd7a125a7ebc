#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks its control fields and file list.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"; version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
( cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ) \
  || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/spindrel_*.deb)
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

field() { dpkg-deb -f "$deb" "$1"; }
fail=0
check() { [[ "$2" =~ $3 ]] || { echo "control field $1 is '$2', expected to match '$3'"; fail=1; }; }
check Package "$(field Package)" '^spindrel$'
check Version "$(field Version)" "^${version//./\\.}"
check Architecture "$(field Architecture)" '^amd64$|^arm64$|^i386$'
check Section "$(field Section)" '^games$'
check Maintainer "$(field Maintainer)" '.+<.+@.+>'
deps="$(field Depends)"
for d in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libvorbisfile3 libbullet 'libsqlite3-0' 'libssl3|libcrypto' fonts-nanum libegl-mesa0; do
  check Depends "$deps" "$d"
done
echo "installed size: $(field Installed-Size) KiB"

files="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for f in ./usr/games/spindrel ./usr/share/spindrel/scenes/Play.json ./usr/share/spindrel/audio/music_0_menu.ogg ./usr/share/applications/com.spindrel.game.desktop \
         ./usr/share/metainfo/com.spindrel.game.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/com.spindrel.game.png \
         ./usr/share/doc/spindrel/copyright ./usr/share/doc/spindrel/changelog.gz ./usr/share/man/man6/spindrel.6.gz; do
  grep -qx -- "$f" <<<"$files" || { echo "the package lacks $f"; fail=1; }
done
# Nothing of the build machine leaks into the package.
if grep -E '^\./(work|root|home|tmp)/' <<<"$files"; then echo "the package holds build-machine paths"; fail=1; fi

# Debian's own checks: lintian with no error and no warning (its informational notes are shown).
# As root it first warns that it runs as root (its checks are the same); that line is dropped.
command -v lintian >/dev/null || { echo "lintian is not installed (tools/setup.sh --tests installs it)"; exit 1; }
lint="$(lintian --fail-on none --no-tag-display-limit "$deb" 2>&1 | grep -v '^running with root privileges' || true)"
[ -n "$lint" ] && echo "$lint"
if grep -qE '^[EW]: ' <<<"$lint"; then echo "lintian reports errors or warnings (above)"; fail=1; fi
exit $fail
