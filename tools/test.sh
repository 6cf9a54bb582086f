#!/usr/bin/env bash
# The one test command: installs what is missing, builds, and runs every test
# twice - in the optimised build and under AddressSanitizer + UBSan - then
# gives each fuzz target a short run from its seed corpus (TAPWAY_FUZZ_SECONDS
# each, default 30). In between, the optimised build is made once more with
# every warning an error and every header compiled on its own against its
# layer's include root (the werror preset, nothing run), so neither a warning
# nor a header that reaches up a layer can slip in. The web build and its
# browser test run after the optimised build's tests (TAPWAY_SKIP_WEB=1 leaves
# them out on a machine meant for the desktop only). TAPWAY_JOBS caps the
# parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

# Everything the gate needs, the web toolchain too unless it is left out.
if [[ "${TAPWAY_SKIP_WEB:-0}" == 1 ]]; then tools/setup.sh; else tools/setup.sh --web; fi

jobs=${TAPWAY_JOBS:-$(nproc 2>/dev/null || echo 2)}

run_preset() {
  echo "== $1: configure and build"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

run_preset default
echo "== default: tests"
ctest --preset default -j "$jobs"

# The web build and its browser test. Its libraries are built once per
# machine, into a cache outside the repository, and reused after that.
if [[ "${TAPWAY_SKIP_WEB:-0}" == 1 ]]; then
  echo "== web: skipped (TAPWAY_SKIP_WEB=1)"
else
  TAPWAY_JOBS=$jobs tools/web/test.sh
fi

run_preset werror

run_preset asan
echo "== asan: tests"
ctest --preset asan -j "$jobs"

echo "== fuzz: short runs"
TAPWAY_JOBS=$jobs fuzz/run.sh "${TAPWAY_FUZZ_SECONDS:-30}"
