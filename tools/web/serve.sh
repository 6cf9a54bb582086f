#!/usr/bin/env bash
# Builds the game's web page and serves it:
#
#   tools/web/serve.sh [--lan] [PORT]   (default 8080; then open http://localhost:PORT/)
#
# --lan listens on the local network too and prints the machine's network
# address ("open on a phone on this network: http://ADDRESS:PORT/"), which a
# phone on the same network opens (the service worker, and so the game
# offline and on the home screen, needs localhost or https; the game plays
# without it).
#
# Installs what is missing first (tools/setup.sh --web asks for sudo only
# then), builds the libraries once (cached outside the repository), then the
# web preset into build/web/site, and serves that folder with
# tools/web/serve.py (each file's pre-compressed copy to a browser that takes
# it) until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/../.."
lan=()
if [ "${1:-}" = --lan ]; then
  lan=(--lan)
  shift
fi
port=${1:-8080}
tools/setup.sh --web
tools/web/build-deps.sh >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web
exec python3 tools/web/serve.py --dir build/web/site --port "$port" "${lan[@]}"
