// The game's start against a bare SDL2 program, side by side in one run:
// each round starts the bare program (window, renderer, audio device, one
// presented frame, exit) and the game (`tapway --frames 1`: its default
// scene, one presented frame, exit), alternating which goes first, and
// measures each from spawn to its first presented frame and to its exit,
// with its peak resident memory. The second run has the bare program draw
// something too (see BareWindow.cpp), the third draw with SDL's software
// renderer. Needs a display; tools/bench_startup.sh
// runs it under a virtual one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// Both programs say "first frame shown" on stderr once their first frame is
// on screen (the game at --verbose).
constexpr std::string_view kFirstFrame = "first frame shown";

struct Run {
  double firstFrame = 0;  // seconds from spawn to the first presented frame
  double exit = 0;        // seconds from spawn to exit
  double peakMiB = 0;
  double cpu = 0;  // seconds of processor time, user and system, all threads
  bool ok = false;
};

// `software`: the program gets TAPWAY_RENDERER=software (SDL's software
// renderer whatever the machine is), the game's own choice where GL draws
// in software.
Run spawnAndWait(const std::vector<std::string>& argv, bool software = false) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  std::string forced = "TAPWAY_RENDERER=software";
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 16) != "TAPWAY_RENDERER=") env.push_back(*e);
  if (software) env.push_back(forced.data());
  env.push_back(nullptr);
  Run r;
  int out[2];
  if (pipe(out) != 0) return r;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 2);
  posix_spawn_file_actions_addclose(&files, out[0]);
  posix_spawn_file_actions_addclose(&files, out[1]);
  const auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, args[0], &files, nullptr, args.data(), env.data()) == 0;
  posix_spawn_file_actions_destroy(&files);
  close(out[1]);
  if (!spawned) {
    close(out[0]);
    return r;
  }
  // The rest of what the program writes (no sound device, and so on) is
  // read and dropped, so it never blocks on a full pipe.
  std::string seen;
  bool shown = false;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (shown) continue;
    seen.append(buf, static_cast<std::size_t>(n));
    if (seen.find(kFirstFrame) != std::string::npos) {
      r.firstFrame = since();
      shown = true;
    }
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) == pid) {
    r.exit = since();
    r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    r.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.ok = shown && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display (run tools/bench_startup.sh)");
    return;
  }
  // A data folder of its own, kept for the whole run: every start after the
  // first finds saved progress, as a player's does.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("tapway-startup-bench-" + std::to_string(getpid()));
  // Argument 1: the bare program draws a triangle and a texture too.
  // Argument 2: it draws with SDL's software renderer.
  std::vector<std::string> bare{TAPWAY_BARE_WINDOW};
  if (state.range(0)) bare.emplace_back("--draw");
  const bool bareSoftware = state.range(1) != 0;
  // TAPWAY_BENCH_GAME times another build of the game (an older one, to
  // compare) against the same bare program.
  const char* other = std::getenv("TAPWAY_BENCH_GAME");
  const std::string binary = other && *other ? other : TAPWAY_BINARY;
  const std::vector<std::string> game{binary, "--frames", "1", "--verbose", "--data-dir", data.string()};
  // One start of each before measuring: the files both read are then in
  // the page cache for every measured round alike.
  spawnAndWait(bare, bareSoftware);
  spawnAndWait(game);

  std::vector<double> bareS, gameS, ratios, bareExit, gameExit, bareM, gameM;
  bool first = true;
  for (auto _ : state) {
    Run b, g;
    if (first) {
      b = spawnAndWait(bare, bareSoftware);
      g = spawnAndWait(game);
    } else {
      g = spawnAndWait(game);
      b = spawnAndWait(bare, bareSoftware);
    }
    first = !first;
    if (!b.ok || !g.ok) {
      state.SkipWithError(!b.ok ? "the bare program failed" : "tapway --frames 1 failed");
      break;
    }
    bareS.push_back(b.firstFrame);
    gameS.push_back(g.firstFrame);
    ratios.push_back(g.firstFrame / b.firstFrame);
    bareExit.push_back(b.exit);
    gameExit.push_back(g.exit);
    bareM.push_back(b.peakMiB);
    gameM.push_back(g.peakMiB);
    state.SetIterationTime(g.firstFrame);
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  if (gameS.empty()) return;
  // Medians: one start slowed by other work on the machine says nothing. The
  // ratio is the median of each round's own ratio, as the two starts of a
  // round ran under the same load.
  const double bm = median(bareM), gm = median(gameM);
  state.counters["bare_ms"] = median(bareS) * 1e3;
  state.counters["game_ms"] = median(gameS) * 1e3;
  state.counters["ratio"] = median(ratios);
  state.counters["bare_exit_ms"] = median(bareExit) * 1e3;
  state.counters["game_exit_ms"] = median(gameExit) * 1e3;
  state.counters["bare_MiB"] = bm;
  state.counters["game_MiB"] = gm;
  state.counters["extra_MiB"] = gm - bm;
}
BENCHMARK(BM_StartToFirstFrame)
    ->ArgNames({"bare_draws", "bare_software"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond);

// What a frame in a window costs the processor: the game showing its
// level map (`--scene Game`, sprites, texts and the map's pages) against
// the bare program clearing and presenting, each run for a short and a long
// stretch of frames in the same round, so that what the start costs drops
// out: (cpu(long) - cpu(short)) / the frames between. Argument 1: the bare
// program draws with SDL's software renderer. Needs a display, as above.
void BM_WindowedFrameCpu(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display (run tools/bench_startup.sh)");
    return;
  }
  constexpr int kShort = 30, kLong = 330;
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("tapway-frame-bench-" + std::to_string(getpid()));
  const char* other = std::getenv("TAPWAY_BENCH_GAME");
  const std::string binary = other && *other ? other : TAPWAY_BINARY;
  auto game = [&](int frames) {
    return std::vector<std::string>{binary,   "--frames",    std::to_string(frames), "--scene", "Game",
                                    "--verbose", "--data-dir", data.string()};
  };
  auto bare = [](int frames) { return std::vector<std::string>{TAPWAY_BARE_WINDOW, "--frames", std::to_string(frames)}; };
  std::vector<double> gameMs, bareMs, ratios, gameM, bareM;
  for (auto _ : state) {
    const bool soft = state.range(0) != 0;
    const Run gs = spawnAndWait(game(kShort)), bs = spawnAndWait(bare(kShort), soft);
    const Run gl = spawnAndWait(game(kLong)), bl = spawnAndWait(bare(kLong), soft);
    if (!gs.ok || !gl.ok || !bs.ok || !bl.ok) {
      state.SkipWithError(!gs.ok || !gl.ok ? "tapway --frames N failed" : "the bare program failed");
      break;
    }
    const double g = (gl.cpu - gs.cpu) / (kLong - kShort), b = (bl.cpu - bs.cpu) / (kLong - kShort);
    gameMs.push_back(g * 1e3);
    bareMs.push_back(b * 1e3);
    ratios.push_back(b > 0 ? g / b : 0);
    gameM.push_back(gl.peakMiB);
    bareM.push_back(bl.peakMiB);
    state.SetIterationTime(g);
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  if (gameMs.empty()) return;
  state.counters["game_frame_ms"] = median(gameMs);
  state.counters["bare_frame_ms"] = median(bareMs);
  state.counters["ratio"] = median(ratios);
  state.counters["game_MiB"] = median(gameM);
  state.counters["bare_MiB"] = median(bareM);
  state.counters["extra_MiB"] = median(gameM) - median(bareM);
}
BENCHMARK(BM_WindowedFrameCpu)
    ->ArgName("bare_software")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
