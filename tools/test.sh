#!/usr/bin/env bash
# The one test command: installs what is missing, builds, and runs every test
# twice - in the optimised build and under AddressSanitizer + UBSan - then
# gives each fuzz target a short run from its seed corpus (TAPWAY_FUZZ_SECONDS
# each, default 30). TAPWAY_JOBS caps the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

jobs=${TAPWAY_JOBS:-$(nproc 2>/dev/null || echo 2)}

for preset in default asan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz: short runs"
TAPWAY_JOBS=$jobs fuzz/run.sh "${TAPWAY_FUZZ_SECONDS:-30}"
