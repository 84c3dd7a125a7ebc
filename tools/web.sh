#!/usr/bin/env bash
# The web build: the game compiled to WebAssembly and WebGL 2 with Debian's emscripten.
#
#   tools/web.sh install   emscripten, Chromium, the desktop build's packages and what building
#                          the libraries needs (apt-get, through sudo when not root)
#   tools/web.sh deps      the pinned Debian source packages of every library, built once into a
#                          cache folder outside the clone (see below); every clone shares it
#   tools/web.sh prefix    prints the folder those libraries are in (building them if needed)
#   tools/web.sh build     the game (the `web` preset) into build/web, assets packed, our page,
#                          then the folder a host serves, build/web-dist (as `dist` makes it)
#   tools/web.sh dist      build/web-dist from build/web: content-hashed names, .gz and .br copies
#   tools/web.sh serve     build/web-dist on http://127.0.0.1:8080 (HOST and PORT change that)
#   tools/web.sh test      headless Chromium against a server on 127.0.0.1
#   tools/web.sh           install (what is missing), deps, build
#
# emscripten's downloadable ports cannot be fetched here, so SDL2, SDL2_ttf (with FreeType),
# SDL2_mixer, Bullet and SQLite are built from Debian's sources; the header-only libraries
# (nlohmann-json, glm, fmt, spdlog, CLI11, stb) are taken as Debian installs them.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# Eight jobs at most: the libraries' builds gain little past that (SDL2's configure, the slow
# part, runs one probe at a time) and a shared machine keeps its other cores.
JOBS="${CMAKE_BUILD_PARALLEL_LEVEL:-$(n=$(nproc); echo $((n < 8 ? n : 8)))}"

# The built libraries live outside the clone, so a fresh clone (CI's) and every worktree reuse
# them: SPINDREL_WEB_CACHE, else /var/cache/spindrel-web for root, else
# $XDG_CACHE_HOME/spindrel-web. Each set is keyed by the pinned versions, the emscripten release
# and the build recipes below, so a change of any of them builds a new set beside the old one.
if [ -n "${SPINDREL_WEB_CACHE:-}" ]; then CACHE="$SPINDREL_WEB_CACHE"
elif [ "$(id -u)" = 0 ]; then CACHE=/var/cache/spindrel-web
else CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/spindrel-web"
fi
SRC="$CACHE/src"

# Pinned source packages (bookworm and its security updates).
PINS=(
  "libsdl2=2.26.5+dfsg-1"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "libsdl2-ttf=2.20.1+dfsg-2"
  "libogg=1.3.5-3"
  "libvorbis=1.3.7-1"
  "libsdl2-mixer=2.6.2+dfsg-2"
  "bullet=3.24+dfsg-2"
  "sqlite3=3.40.1-2+deb12u2"
)
# The header-only libraries, copied as Debian installs them.
HEADER_PACKAGES=(nlohmann-json3-dev libglm-dev libfmt-dev libspdlog-dev libcli11-dev libstb-dev)

# Debian's emscripten needs its own node modules; Node 20's built-in fetch cannot load a local
# .wasm, and CMake's try-runs must go through node itself.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
EMU=(-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node)

say() { printf '\n== web: %s\n' "$*"; }

WEB_PACKAGES=(emscripten chromium tcl dpkg-dev xz-utils python3 python3-fonttools brotli fonts-nanum
  "${HEADER_PACKAGES[@]}")

do_install() {
  local sudo=""
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "web: install needs root or sudo (apt-get)" >&2; exit 1; }
    sudo=sudo
  fi
  # The desktop build's packages first: its generators make the game's clips and textures.
  "$ROOT/tools/setup.sh"
  local list=/etc/apt/sources.list.d/spindrel-web-src.sources update=0
  if ! grep -rqsE '^(Types: )?deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list 2>/dev/null; then
    $sudo tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    update=1
  fi
  # apt-get source needs the source index, which only an update after the entry fetches.
  apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package:' || update=1
  # tcl makes SQLite's single-file source; dpkg-dev unpacks source packages; python3-fonttools
  # cuts the bundled font down to the glyphs the game can show; brotli compresses the files.
  local missing=() p
  for p in "${WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ] && [ $update = 0 ]; then
    echo "web: every package is installed"
    return 0
  fi
  $sudo apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    echo "web: installing ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

fetch() {  # fetch NAME=VERSION: unpacks into $SRC/NAME-VERSION (once)
  local pin="$1" dest
  dest="$(src "${1%%=*}")"
  [ -d "$dest" ] && return 0
  mkdir -p "$SRC"
  local dl
  dl="$(mktemp -d "$SRC/.dl.XXXXXX")"
  chmod 755 "$dl"  # apt downloads as its own user where it can
  (cd "$dl" && apt-get source --only-source "$pin" >/dev/null) ||
    { rm -rf "$dl"; echo "web: apt-get source $pin failed (tools/web.sh install adds the deb-src entries)" >&2; exit 1; }
  local dir
  dir="$(find "$dl" -mindepth 1 -maxdepth 1 -type d | head -1)"
  [ -n "$dir" ] || { rm -rf "$dl"; echo "web: apt-get source $pin unpacked nothing" >&2; exit 1; }
  mv "$dir" "$dest"
  rm -rf "$dl"
}

src() {  # src NAME: the unpacked source of a pinned package
  local pin
  for pin in "${PINS[@]}"; do
    if [ "${pin%%=*}" = "$1" ]; then echo "$SRC/$1-${pin#*=}"; return; fi
  done
  echo "web: no pinned package $1" >&2; exit 1
}

stamp() { [ -f "$DEPS/stamps/$1" ]; }
stamped() { mkdir -p "$DEPS/stamps"; touch "$DEPS/stamps/$1"; }

cmake_dep() {  # cmake_dep NAME SOURCE_DIR [cmake args...]
  local name="$1" dir="$2"; shift 2
  rm -rf "$DEPS/obj/$name"
  emcmake cmake -S "$dir" -B "$DEPS/obj/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "${EMU[@]}" "$@" >"$DEPS/logs/$name.configure.log" 2>&1 ||
    { tail -30 "$DEPS/logs/$name.configure.log"; exit 1; }
  cmake --build "$DEPS/obj/$name" -j "$JOBS" >"$DEPS/logs/$name.build.log" 2>&1 ||
    { tail -30 "$DEPS/logs/$name.build.log"; exit 1; }
  cmake --install "$DEPS/obj/$name" >>"$DEPS/logs/$name.build.log" 2>&1
  rm -rf "$DEPS/obj/$name"  # only the installed files are kept
}

dep_sdl2() {
  say "SDL2 (its first configure is slow: emscripten links hundreds of probes)"
  cmake_dep sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
}

dep_freetype() {
  say "FreeType"
  cmake_dep freetype "$(src freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

dep_sdl2_ttf() {
  say "SDL2_ttf"
  cmake_dep sdl2_ttf "$(src libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}

dep_ogg() {
  say "libogg"
  cmake_dep ogg "$(src libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

dep_vorbis() {
  say "libvorbis"
  cmake_dep vorbis "$(src libvorbis)" -DBUILD_TESTING=OFF
}

dep_sdl2_mixer() {
  say "SDL2_mixer (WAV and OGG Vorbis)"
  cmake_dep sdl2_mixer "$(src libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_VORBIS_VORBISFILE_SHARED=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF
}

dep_bullet() {
  say "Bullet"
  cmake_dep bullet "$(src bullet)" -DBUILD_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
}

dep_sqlite() {
  say "SQLite (its single-file source is made on the host)"
  local s
  s="$(src sqlite3)"
  if [ ! -f "$s/sqlite3.c" ]; then
    (cd "$s" && ./configure >"$DEPS/logs/sqlite.configure.log" 2>&1 && make sqlite3.c >"$DEPS/logs/sqlite.amalgamation.log" 2>&1)
  fi
  mkdir -p "$DEPS/obj/sqlite"
  emcc -O2 -c "$s/sqlite3.c" -o "$DEPS/obj/sqlite/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0
  emar rcs "$PREFIX/lib/libsqlite3.a" "$DEPS/obj/sqlite/sqlite3.o"
  cp "$s/sqlite3.h" "$s/sqlite3ext.h" "$PREFIX/include/"
}

RECIPES=(cmake_dep dep_sdl2 dep_freetype dep_sdl2_ttf dep_ogg dep_vorbis dep_sdl2_mixer dep_bullet dep_sqlite)
LIBS=(sdl2 freetype sdl2_ttf ogg vorbis sdl2_mixer bullet sqlite)

# The key of a set of libraries: what goes into them (pins, header packages, emscripten, recipes).
deps_key() {
  {
    printf '%s\n' "${PINS[@]}"
    dpkg-query -W -f='${Package}=${Version}\n' "${HEADER_PACKAGES[@]}" 2>/dev/null || true
    emcc --version | head -1
    declare -f "${RECIPES[@]}"
  } | sha256sum | cut -c1-16
}

set_deps() {
  command -v emcc >/dev/null || { echo "web: emcc missing; run tools/web.sh install" >&2; exit 1; }
  DEPS="$CACHE/libs-$(deps_key)"
  PREFIX="$DEPS/prefix"
}

do_deps() {  # do_deps [NAME...]: the named libraries are built again
  set_deps
  mkdir -p "$CACHE"
  # One builder at a time per cache (two clones building at once wait for each other).
  exec 9>"$CACHE/.lock"
  if ! flock -n 9; then
    say "another build of the libraries holds $CACHE/.lock; waiting for it"
    flock 9
  fi
  for name in "$@"; do
    declare -F "dep_$name" >/dev/null || { echo "web: no library $name (one of: ${LIBS[*]})" >&2; exit 2; }
    rm -f "$DEPS/stamps/$name" "$DEPS/complete"
  done
  if [ -f "$DEPS/complete" ]; then
    exec 9>&-
    return 0
  fi
  local started=$SECONDS
  say "building the libraries into $DEPS ($JOBS jobs; once for these versions)"
  mkdir -p "$SRC" "$PREFIX/include" "$PREFIX/lib" "$DEPS/logs"
  for pin in "${PINS[@]}"; do fetch "$pin"; done

  # Header-only libraries as Debian installs them (fmt and spdlog are used header-only).
  if ! stamp headers; then
    for h in nlohmann glm fmt spdlog CLI stb; do
      [ -d "/usr/include/$h" ] || { echo "web: /usr/include/$h missing (tools/web.sh install)" >&2; exit 1; }
      rm -rf "${PREFIX:?}/include/$h"
      cp -r "/usr/include/$h" "$PREFIX/include/$h"
    done
    stamped headers
  fi

  for name in "${LIBS[@]}"; do
    stamp "$name" && continue
    "dep_$name"
    stamped "$name"
  done
  touch "$DEPS/complete"
  exec 9>&-
  say "libraries ready in $PREFIX ($((SECONDS - started)) s)"
}
# The UI fonts: the desktop's fontconfig match for sans-serif:lang=ko (regular and bold), cut
# down to the characters the game's texts can hold (every text of its assets and sources, plus
# printable ASCII, Latin-1 and common punctuation): a few hundred kB instead of 9 MB.
make_fonts() {
  local out="$ROOT/build/web/fonts" regular bold
  regular="$(fc-match -f '%{file}' 'sans-serif:lang=ko')"
  bold="$(fc-match -f '%{file}' 'sans-serif:lang=ko:weight=bold')"
  [ -f "$regular" ] && [ -f "$bold" ] || { echo "web: no Hangul font (fonts-nanum; tools/web.sh install)" >&2; exit 1; }
  mkdir -p "$out"
  python3 - "$ROOT" "$out/chars.txt" <<'PY'
import pathlib, sys
root = pathlib.Path(sys.argv[1])
chars = set(chr(c) for c in range(0x20, 0x7F)) | set(chr(c) for c in range(0xA0, 0x100))
chars |= set(chr(c) for c in range(0x2010, 0x2027)) | {"\u20a9", "\u00d7", "\u2190", "\u2192", "\u2191", "\u2193"}
for folder in ("assets", "base", "game", "field", "progression", "services", "presentation", "engine", "save"):
    for f in (root / folder).rglob("*"):
        if f.suffix in (".json", ".cpp", ".h", ".txt") and f.is_file():
            chars |= {c for c in f.read_text(encoding="utf-8", errors="ignore") if ord(c) >= 0x20}
pathlib.Path(sys.argv[2]).write_text("".join(sorted(chars)), encoding="utf-8")
PY
  local stamp="$out/fonts.stamp" key
  key="$(cat "$out/chars.txt" "$regular" "$bold" | md5sum)"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$key" ]; then
    /usr/bin/python3 -m fontTools.subset "$regular" --text-file="$out/chars.txt" --output-file="$out/ui-regular.ttf" --layout-features='*'
    /usr/bin/python3 -m fontTools.subset "$bold" --text-file="$out/chars.txt" --output-file="$out/ui-bold.ttf" --layout-features='*'
    echo "$key" >"$stamp"
  fi
}

do_build() {
  command -v emcc >/dev/null || { echo "web: emcc missing; run tools/web.sh install" >&2; exit 1; }
  do_deps
  say "generated assets (the desktop build's generators, run on this machine)"
  (cd "$ROOT" && cmake --preset release >/dev/null && cmake --build --preset release --target spindrel_generated_assets)
  say "fonts"
  make_fonts
  say "the game for the web"
  (cd "$ROOT" && cmake --preset web -DSPINDREL_WEB_PREFIX="$PREFIX" >/dev/null && cmake --build --preset web)
  do_dist
}

# The folder a static host serves (build/web-dist): content-hashed names, gzip and brotli copies.
do_dist() {
  [ -f "$ROOT/build/web/spindrel.wasm" ] || { echo "web: nothing built; run tools/web.sh build" >&2; exit 1; }
  say "the folder to serve"
  python3 "$ROOT/tools/web_dist.py" --build "$ROOT/build/web" --out "$ROOT/build/web-dist"
}

do_serve() {
  local port="${PORT:-8080}" host="${HOST:-127.0.0.1}"
  [ -f "$ROOT/build/web-dist/index.html" ] || { echo "web: nothing built; run tools/web.sh build" >&2; exit 1; }
  echo "web: serving build/web-dist on http://$host:$port/"
  [ "$host" = 127.0.0.1 ] && echo "     (this machine only; HOST=0.0.0.0 lets a phone on the same network in)"
  python3 "$ROOT/tools/web_serve.py" --root "$ROOT/build/web-dist" --host "$host" --port "$port"
}

case "${1:-all}" in
  install) do_install ;;
  deps) shift; do_deps "$@" ;;
  prefix) do_deps >&2; echo "$PREFIX" ;;
  build) do_build ;;
  dist) do_dist ;;
  serve) do_serve ;;
  test) shift; python3 "$ROOT/tools/web_test.py" --root "$ROOT" "$@" ;;
  all)
    do_install
    do_build
    ;;
  *) echo "usage: tools/web.sh [install|deps [LIB...]|prefix|build|dist|serve|test]" >&2; exit 2 ;;
esac
