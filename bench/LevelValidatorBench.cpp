// The level validator: every level of the game with every tap window tried
// frame by frame and the human model's runs (what `tapway --validate-levels`
// does, levels side by side, one worker per core), and one short level on
// its own (its windows' copies two at a time, as each worker runs them).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "app/LevelValidator.h"
#include "base/Log.h"

namespace {

tapway::LevelValidatorOptions options() {
  tapway::LevelValidatorOptions o;
  o.assets = std::filesystem::path(TAPWAY_SOURCE_DIR) / "assets";
  o.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  o.jobs = 2;
  return o;
}

void BM_ValidateAllLevels(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  const tapway::LevelValidator validator(options());
  std::size_t failed = 0, levels = 0;
  for (auto _ : state) {
    std::ostringstream out;
    const auto reports = validator.validateAll(out);
    levels = reports.size();
    failed = 0;
    for (const auto& r : reports) failed += !r.ok();
  }
  state.counters["levels"] = static_cast<double>(levels);
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_ValidateAllLevels)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ValidateLevel1(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  const tapway::LevelValidator validator(options());
  for (auto _ : state) benchmark::DoNotOptimize(validator.validate(1));
}
BENCHMARK(BM_ValidateLevel1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
