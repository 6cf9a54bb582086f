#!/usr/bin/env bash
# Runs every fuzz target (or those named) for a bounded time each, starting
# from the committed seeds in fuzz/corpus/<target>/. New inputs the fuzzer
# finds go to build/fuzz/corpus/<target>/ and are kept between runs there;
# an input that crashes is written to build/fuzz/artifacts/ and fails the run.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     SECONDS per target, default 30
#
# Builds the fuzz preset first (clang, optimised; see CMakePresets.json), or
# the preset named by TAPWAY_FUZZ_PRESET (the test command runs the asan
# preset's fuzzers, built with its tests from the same objects). Up to
# TAPWAY_JOBS targets (default: the cores) run side by side, each its own
# process with its own log; the run fails when any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
# By default every target: each has its seed folder under fuzz/corpus/.
if [ ${#targets[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

preset=${TAPWAY_FUZZ_PRESET:-fuzz}
jobs=${TAPWAY_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target tapway_fuzzers
bin="build/$preset/fuzz"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The symbolizer that matches the compiler, for readable stack traces.
if command -v llvm-symbolizer-16 >/dev/null; then export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-16)}; fi
mkdir -p build/fuzz/artifacts

# One target: its output goes to a log, and the lines worth reading are
# shown from it afterwards; the fuzzer's own status is what passes or fails.
fuzz_one() {
  local t=$1 log="build/fuzz/$1.log" status=0
  mkdir -p "build/fuzz/corpus/$t"
  # Each input must finish within 10 s and the process stay under 2 GiB:
  # a hang or a runaway allocation on bad data is a fault too.
  "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$t-" \
    "build/fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  {
    echo "== fuzz $t: ${seconds} s"
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==|SUMMARY|INFO: seed corpus)|ERROR|artifact' "$log" || true
    if [ "$status" -ne 0 ]; then
      echo "fuzz $t: failed with status $status (see build/fuzz/artifacts/ and $log)"
    fi
  } >"$log.summary"
  return "$status"
}

pids=()
failed=0
for t in "${targets[@]}"; do
  # No more than $jobs at once: wait for the oldest before starting another.
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
  fuzz_one "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
for t in "${targets[@]}"; do cat "build/fuzz/$t.log.summary"; done
exit $failed
