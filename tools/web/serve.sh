#!/usr/bin/env bash
# Builds the game's web page and serves it on localhost:
#
#   tools/web/serve.sh [PORT]      (default 8080; then open http://localhost:PORT/)
#
# Installs what is missing first (tools/setup.sh --web asks for sudo only
# then), builds the libraries once (cached outside the repository), then the
# web preset into build/web/site, and serves that folder with Python's own
# file server until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/../.."
port=${1:-8080}
tools/setup.sh --web
tools/web/build-deps.sh >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web
echo "serving build/web/site on http://localhost:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
