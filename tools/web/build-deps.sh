#!/usr/bin/env bash
# Builds the libraries the web build links - SDL2, SDL2_image, SDL2_mixer,
# SDL2_ttf with FreeType, Box2D and SQLite - for WebAssembly, from Debian's
# own source packages at the versions the desktop build links (read from
# dpkg), with Emscripten's emcmake. Nothing is fetched but through apt
# (tools/setup.sh enables the source lists), and Emscripten's ports, which
# download, are not used.
#
# The result lands in a cache folder outside the repository, one per set of
# versions, and is reused when present: SDL2's configure alone takes minutes
# under emcc. Prints the folder's prefix (include/, lib/, lib/pkgconfig/) on
# its last line of stdout; everything else goes to stderr.
#
#   tools/web/build-deps.sh [--print-prefix]
#
# --print-prefix only prints where the prefix is (or would be) and exits.
set -euo pipefail

jobs=${TAPWAY_JOBS:-4}
# Bumped when the way a library is built changes, so an old cache is not
# taken for a new one.
recipe=2

# Debian's emcc runs its JavaScript tools under node; a node that is not
# Debian's does not see Debian's node modules unless told where they are.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs:/usr/lib/nodejs}

# Binary package the desktop build links -> its source package and version.
declare -A srcpkg srcver
for bin in libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfreetype-dev libbox2d-dev \
  libsqlite3-dev; do
  line=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$bin" 2>/dev/null) || {
    echo "build-deps: $bin is not installed (run tools/setup.sh)" >&2
    exit 1
  }
  srcpkg[$bin]=${line%% *}
  srcver[$bin]=${line#* }
done
emver=$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null) || {
  echo "build-deps: the emscripten package is not installed (run tools/setup.sh)" >&2
  exit 1
}

key="r${recipe}-emscripten${emver}"
for bin in libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfreetype-dev libbox2d-dev \
  libsqlite3-dev; do
  key+="-${srcpkg[$bin]}${srcver[$bin]}"
done
key=${key//[^A-Za-z0-9.+-]/_}
root="${XDG_CACHE_HOME:-$HOME/.cache}/tapway-web/$key"
prefix="$root/prefix"

if [ "${1:-}" = --print-prefix ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$root/src" "$root/build" "$prefix/lib/pkgconfig" "$prefix/include"
log() { echo "build-deps: $*" >&2; }

# Every checkout on the machine shares the cache: a second build started
# meanwhile waits for the first and then finds its libraries done.
exec 9>"$root/lock"
if ! flock -n 9; then
  log "another build of these libraries is running; waiting for it"
  flock 9
fi

# Unpacks a source package at the version asked for. The archive keeps only
# the newest security release of a package and the release before it; when
# the one installed is no longer served, the newest served one with the same
# upstream version is taken.
fetch_source() {
  local pkg=$1 ver=$2 dir
  dir=$(find "$root/src" -maxdepth 1 -mindepth 1 -type d -name "${pkg}-[0-9]*" | head -n1)
  if [ -n "$dir" ]; then
    echo "$dir"
    return
  fi
  log "apt-get source $pkg=$ver"
  if ! (cd "$root/src" && apt-get source -qq "$pkg=$ver" >&2); then
    local upstream=${ver%-*} other
    other=$(apt-cache showsrc "$pkg" | awk '/^Version:/ {print $2}' | grep -F "${upstream}-" | sort -V | tail -n1)
    if [ -z "$other" ]; then
      log "no source of $pkg $upstream is served"
      exit 1
    fi
    log "$pkg=$ver is not served; taking $other, the same upstream release"
    (cd "$root/src" && apt-get source -qq "$pkg=$other" >&2)
  fi
  find "$root/src" -maxdepth 1 -mindepth 1 -type d -name "${pkg}-[0-9]*" | head -n1
}

# One CMake project, configured with emcmake into the prefix.
cmake_build() {
  local name=$1 dir=$2
  shift 2
  if [ -f "$root/build/$name.done" ]; then return; fi
  log "building $name"
  rm -rf "$root/build/$name"
  emcmake cmake -S "$dir" -B "$root/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$root/build/$name.log" 2>&1 || {
    tail -n 30 "$root/build/$name.log" >&2
    exit 1
  }
  cmake --build "$root/build/$name" -j "$jobs" >>"$root/build/$name.log" 2>&1 &&
    cmake --install "$root/build/$name" >>"$root/build/$name.log" 2>&1 || {
    tail -n 30 "$root/build/$name.log" >&2
    exit 1
  }
  touch "$root/build/$name.done"
}

sdl=$(fetch_source "${srcpkg[libsdl2-dev]}" "${srcver[libsdl2-dev]}")
cmake_build sdl2 "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON

freetype=$(fetch_source "${srcpkg[libfreetype-dev]}" "${srcver[libfreetype-dev]}")
cmake_build freetype "$freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

ttf=$(fetch_source "${srcpkg[libsdl2-ttf-dev]}" "${srcver[libsdl2-ttf-dev]}")
cmake_build sdl2_ttf "$ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_INSTALL=ON

# PNG through the image library's own decoder: no zlib or libpng needed.
image=$(fetch_source "${srcpkg[libsdl2-image-dev]}" "${srcver[libsdl2-image-dev]}")
cmake_build sdl2_image "$image" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF

# The web bundle's clips are Ogg Vorbis, decoded by the mixer's own copy of
# stb_vorbis (no libogg or libvorbis to build); WAV it decodes itself.
mixer=$(fetch_source "${srcpkg[libsdl2-mixer-dev]}" "${srcver[libsdl2-mixer-dev]}")
cmake_build sdl2_mixer "$mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_CMD=OFF

box2d=$(fetch_source "${srcpkg[libbox2d-dev]}" "${srcver[libbox2d-dev]}")
cmake_build box2d "$box2d" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF

# SQLite: the one-file amalgamation is generated with the host's tools
# (tclsh), then compiled with emcc. One thread, no extensions loaded, and
# the exclusive locking mode from the start: the browser has one process, and
# in that mode the write-ahead log keeps its index in memory rather than in a
# shared-memory file, which the browser's file system cannot map.
sqlite=$(fetch_source "${srcpkg[libsqlite3-dev]}" "${srcver[libsqlite3-dev]}")
if [ ! -f "$root/build/sqlite.done" ]; then
  log "building sqlite"
  b="$root/build/sqlite"
  rm -rf "$b"
  mkdir -p "$b"
  (cd "$b" && "$sqlite/configure" --disable-tcl >"$b.log" 2>&1 && make sqlite3.c >>"$b.log" 2>&1) || {
    tail -n 30 "$b.log" >&2
    exit 1
  }
  emcc -O2 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DEFAULT_LOCKING_MODE=1 >>"$b.log" 2>&1
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/"
  touch "$root/build/sqlite.done"
fi

# pkg-config files for what the game's CMakeLists looks up, where a library's
# own install made none.
write_pc() {
  local name=$1 version=$2 libs=$3
  [ -f "$prefix/lib/pkgconfig/$name.pc" ] && return
  cat >"$prefix/lib/pkgconfig/$name.pc" <<EOF
prefix=$prefix
Name: $name
Description: $name for WebAssembly
Version: $version
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib $libs
EOF
}
write_pc box2d "${srcver[libbox2d-dev]%%-*}" -lbox2d
write_pc sqlite3 "${srcver[libsqlite3-dev]%%-*}" -lsqlite3

log "libraries ready in $prefix"
echo "$prefix"
