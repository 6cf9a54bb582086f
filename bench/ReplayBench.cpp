// Cost of a replay file: written at a level's finish when the run beats the
// kept best (temporary file, fsync, rename) and read when one is played.
// A long run: ten minutes (30000 steps) with a tap every 40 steps.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "replay/ReplayFile.h"

namespace {
namespace fs = std::filesystem;

tapway::Replay longRun() {
  tapway::Replay r;
  r.character = "Prefabs/Character/0";
  r.steps = 30000;
  for (std::uint32_t s = 40; s <= r.steps; s += 40) r.taps.push_back(s);
  return r;
}

struct TempFolder {
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tapway-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

void BM_WriteReplayFile(benchmark::State& state) {
  TempFolder tmp;
  const tapway::Replay r = longRun();
  for (auto _ : state) tapway::writeReplayFile(tmp.path / "Level1.tap", r);
}
BENCHMARK(BM_WriteReplayFile)->Unit(benchmark::kMicrosecond);

void BM_ReadReplayFile(benchmark::State& state) {
  TempFolder tmp;
  tapway::writeReplayFile(tmp.path / "Level1.tap", longRun());
  for (auto _ : state) benchmark::DoNotOptimize(tapway::readReplayFile(tmp.path / "Level1.tap"));
}
BENCHMARK(BM_ReadReplayFile)->Unit(benchmark::kMicrosecond);

}  // namespace
