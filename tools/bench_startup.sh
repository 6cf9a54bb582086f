#!/usr/bin/env bash
# The game's start against a bare SDL2 window, timed side by side under a
# virtual display (software drawing): start to the first presented frame and
# peak resident memory. Targets: at most 1.10 times the bare program's time,
# and within 10 MiB of its memory. Then what a frame in a window costs the
# processor against the bare program clearing and presenting (target: at
# most 2 times). The bare program takes SDL's plain choice of renderer
# (GL where there is one, even one that draws in software); each figure
# is also given against it on SDL's software renderer, the game's own
# choice where GL draws in software (src/app/Window.h).
#   tools/bench_startup.sh [extra Google Benchmark flags]
#   TAPWAY_BENCH_GAME=path/to/other/tapway tools/bench_startup.sh   (another build)
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh >/dev/null
cmake --preset default >/dev/null
cmake --build --preset default -j "${TAPWAY_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target tapway bare_window tapway_startup_bench >/dev/null

bench=build/default/tapway_startup_bench
out=$(mktemp)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -f "$out"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  # A display number nobody uses.
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  export DISPLAY=":$n"
fi

"$bench" --benchmark_out="$out" --benchmark_out_format=json "$@"

python3 - "$out" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "ratio" not in b:
        continue
    soft = b["name"].find("bare_software:1") >= 0
    if "game_frame_ms" in b:
        print("a frame in a window, processor time" +
              (", against a bare program on SDL's software renderer:" if soft else ":"))
        print(f"  game {b['game_frame_ms']:.2f} ms, bare {b['bare_frame_ms']:.2f} ms, "
              f"ratio {b['ratio']:.2f} (target <= 2)")
        print(f"  peak resident memory: game {b['game_MiB']:.1f} MiB, bare {b['bare_MiB']:.1f} MiB, "
              f"{b['extra_MiB']:.1f} MiB more (target <= 10)")
        continue
    what = ("a bare program that also draws" if b["name"].find("bare_draws:1") >= 0 else
            "a bare program on SDL's software renderer" if soft else "the bare program")
    print(f"against {what}:")
    print(f"  start to first frame: game {b['game_ms']:.1f} ms, bare {b['bare_ms']:.1f} ms, "
          f"ratio {b['ratio']:.2f} (target <= 1.10)")
    print(f"  peak resident memory: game {b['game_MiB']:.1f} MiB, bare {b['bare_MiB']:.1f} MiB, "
          f"{b['extra_MiB']:.1f} MiB more (target <= 10)")
PY
