#!/usr/bin/env bash
# Installs every Debian package the game needs to build, run and test (and
# python3 for tools/gen_assets.sh, which regenerates the committed assets,
# with matplotlib for the plot of the level curve; clang with its libFuzzer
# runtime for the fuzz targets under fuzz/; xvfb, the virtual display
# tools/bench_startup.sh times the start in; ccache, which lets a rebuild,
# a second preset or a second clone reuse object files already compiled).
# Safe to run again: packages already present are left alone and apt is not
# touched at all when nothing is missing.
#
#   tools/setup.sh --web   also the web build's tools (tools/web/): Debian's
#                          Emscripten and chromium, Debian's source lists for
#                          the libraries it builds from their source packages,
#                          and Debian's WebSocket package for Node.js, which
#                          the browser test speaks DevTools with.
set -euo pipefail

web=0
if [ "${1:-}" = --web ]; then web=1; fi

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libbox2d-dev libsqlite3-dev nlohmann-json3-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core
  python3 python3-matplotlib
  clang-16 libclang-rt-16-dev llvm-16
  xvfb ccache
)

# The web build: the compiler, the browser its test drives, dpkg-dev to
# unpack source packages and tcl to make SQLite's one-file source; for the
# page's small copy of the assets and files, vorbis-tools (Ogg sounds),
# fonttools (fonts cut to the game's characters) and brotli; node-ws, the
# browser test's WebSocket client (it brings Debian's Node.js where there is
# no Node.js packaging yet).
if [ $web -eq 1 ]; then
  packages+=(emscripten chromium dpkg-dev tcl xz-utils vorbis-tools fonttools brotli node-ws)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

# The libraries' source packages (tools/web/build-deps.sh) come from
# Debian's source lists: an entry of its own, beside the machine's lists,
# which are left as they are.
src_list=/etc/apt/sources.list.d/tapway-web-src.sources
updated=0
if [ $web -eq 1 ] && [ ! -f "$src_list" ]; then
  echo "setup: adding Debian's source lists ($src_list)"
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  "${sudo_cmd[@]}" tee "$src_list" >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${sudo_cmd[@]}" apt-get update -qq
  updated=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
else
  echo "setup: installing ${missing[*]}"
  if [ $updated -eq 0 ]; then "${sudo_cmd[@]}" apt-get update -qq; fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
