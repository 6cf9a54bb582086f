#!/usr/bin/env bash
# The one play command: installs what is missing, builds the game and starts
# it in a window on its title screen. Arguments go to the game
# (tools/play.sh --data-dir /tmp/try starts with fresh progress).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target tapway
exec build/default/tapway "$@"
