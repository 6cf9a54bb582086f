#!/usr/bin/env bash
# The one test command: installs what is missing, builds, and runs every test
# twice - in the optimised build and under AddressSanitizer + UBSan (clang)
# - then gives each fuzz target, built from the sanitized build's objects, a
# short run from its seed corpus (TAPWAY_FUZZ_SECONDS each, default 20, the
# targets side by side). The optimised build is the
# werror preset: every warning an error and every header compiled on its own
# against its layer's include root, so neither a warning nor a header that
# reaches up a layer can slip in, and the tests run on what it built. The web
# build and its browser test run too (TAPWAY_SKIP_WEB=1 leaves them out on a
# machine meant for the desktop only); the web libraries, built once per
# machine into a cache, are made in the background while the desktop builds.
#
# Every step runs even when an earlier one failed, so one run shows every
# fault; the run fails at the end, after a table of the steps with their
# status, wall time and CPU time. TAPWAY_JOBS caps the parallel jobs
# (default: all cores).
set -uo pipefail
cd "$(dirname "$0")/.."

# Everything the gate needs, the web toolchain too unless it is left out.
# Without its packages nothing else can run.
web=1
if [[ "${TAPWAY_SKIP_WEB:-0}" == 1 ]]; then web=0; fi
if [ $web -eq 1 ]; then tools/setup.sh --web || exit 1; else tools/setup.sh || exit 1; fi

jobs=${TAPWAY_JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p build/gate

names=()
results=()
failed=0

# CPU seconds (user + system) of every child of this shell that has ended
# so far, in $cpu_now. `times` must run in this shell itself (in a $(...)
# it would count the subshell's children), so it writes to a file.
cpu_now=0
child_cpu() {
  times >build/gate/times.txt
  cpu_now=$(tail -n 1 build/gate/times.txt |
    awk '{ n = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); n += p[1] * 60 + p[2] } printf "%.0f", n }')
}

# step NAME COMMAND...: runs one step, whatever came before, and records it.
step() {
  local name=$1 start cpu0 status=0
  shift
  echo "== $name"
  start=$(date +%s)
  child_cpu
  cpu0=$cpu_now
  "$@" || status=$?
  child_cpu
  local wall=$(($(date +%s) - start)) cpu=$((cpu_now - cpu0))
  if [ $status -eq 0 ]; then
    results+=("ok")
  else
    results+=("FAILED ($status)")
    failed=1
    echo "== $name: FAILED with status $status"
  fi
  names+=("$(printf '%-22s %5d s wall %6d s CPU' "$name" "$wall" "$cpu")")
}

configure_build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

# The web libraries: only when the cache has none for these versions, and
# in the background, so their long single-threaded configure steps overlap
# the desktop builds. The web step waits for them.
deps_pid=
if [ $web -eq 1 ]; then
  TAPWAY_JOBS=$jobs tools/web/build-deps.sh >build/gate/web-deps.log 2>&1 &
  deps_pid=$!
fi

step "optimised: build" configure_build werror
step "optimised: tests" ctest --preset werror -j "$jobs"

web_step() {
  local status=0
  wait "$deps_pid" || status=$?
  if [ $status -ne 0 ]; then
    tail -n 40 build/gate/web-deps.log
    echo "web: the libraries did not build (build/gate/web-deps.log)"
    return $status
  fi
  TAPWAY_JOBS=$jobs TAPWAY_DESKTOP_PRESET=werror tools/web/test.sh
}
if [ $web -eq 1 ]; then
  step "web" web_step
else
  echo "== web: skipped (TAPWAY_SKIP_WEB=1)"
fi

step "asan: build" configure_build asan
step "asan: tests" ctest --preset asan -j "$jobs"

# The fuzz targets come from the asan build's objects (built with it above).
step "fuzz" env TAPWAY_JOBS="$jobs" TAPWAY_FUZZ_PRESET=asan fuzz/run.sh "${TAPWAY_FUZZ_SECONDS:-20}"

echo
echo "== summary"
for i in "${!names[@]}"; do
  echo "${names[$i]}  ${results[$i]}"
done
if [ $failed -ne 0 ]; then
  echo "== some steps failed"
  exit 1
fi
echo "== every step passed"
