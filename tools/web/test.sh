#!/usr/bin/env bash
# The web build and its browser test, from the repository root: builds the
# libraries (once; tools/web/build-deps.sh caches them), the web preset and,
# for the scenario comparison, the desktop program; then drives headless
# chromium through tools/web/browser-test.js, which serves the site with
# tools/web/serve.py. Screenshots go to TAPWAY_WEB_SHOTS (default: a new
# folder under /tmp). Fails, with the reason, when a check fails; its waits
# are long enough for a loaded machine and give up at once on what shows
# they would never end (a game over, frames that stopped).
# Needs `tools/setup.sh --web` first.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${TAPWAY_JOBS:-4}
# Debian keeps its Node.js packages (node-ws) here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

echo "== web: libraries"
TAPWAY_JOBS=$jobs tools/web/build-deps.sh >/dev/null
echo "== web: configure and build"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
# The desktop program the page is compared with, as the sources stand now
# (a build that is up to date does nothing).
# TAPWAY_DESKTOP_PRESET names the preset it comes from (default: default;
# the test command passes the one it has just built).
desktop=${TAPWAY_DESKTOP_PRESET:-default}
echo "== $desktop: the scenarios' desktop side"
cmake --preset "$desktop" >/dev/null
cmake --build --preset "$desktop" -j "$jobs" --target tapway >/dev/null
echo "== web: browser test"
shots=${TAPWAY_WEB_SHOTS:-$(mktemp -d /tmp/tapway-web-shots-XXXXXX)}
node tools/web/browser-test.js --site build/web/site --desktop "build/$desktop/tapway" --shots "$shots"
