// The best run of a level in the data folder: replaced only by a better run
// (more diamonds, then fewer steps), or when what the file holds does not
// count (damaged, or recorded on other level data).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "replay/ReplayFile.h"
#include "base/Log.h"
#include "replay/ReplayRecorder.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

Replay run(int diamonds, std::uint32_t steps, std::uint64_t fingerprint = 42) {
  Replay r;
  r.fingerprint = fingerprint;
  r.character = "Prefabs/Character/0";
  r.diamonds = diamonds;
  r.steps = steps;
  r.taps = {10, steps};
  return r;
}

// The run with the runner's pose at each of its steps, as a best run is kept.
Replay withPath(Replay r) {
  r.path.assign(r.steps + 1, GhostPose{1, 2, 0, 1, 1});
  return r;
}

TEST(ReplayBestRun, IsReplacedOnlyByABetterRun) {
  struct Case {
    const char* what;
    Replay offered;
    bool replaces;
  };
  // Against a kept run of 5 diamonds in 1000 steps.
  const Case cases[] = {
      {"more diamonds, however long", run(6, 5000), true},
      {"fewer diamonds, however short", run(4, 10), false},
      {"as many diamonds, shorter", run(5, 999), true},
      {"the same run again", run(5, 1000), false},
      {"as many diamonds, longer", run(5, 1001), false},
      {"a worse run, but the kept one is of other level data", run(1, 9000, 7), true},
      {"the same run again, with its path", withPath(run(5, 1000)), true},
      {"a worse run, with its path", withPath(run(5, 1001)), false},
  };
  for (const Case& c : cases) {
    test::TempDir dir("best");
    const auto file = dir.path() / "replays" / "Level4.tap";
    writeReplayFile(file, run(5, 1000));
    EXPECT_EQ(ReplayRecorder::keepBestRun(file, c.offered), c.replaces) << c.what;
    EXPECT_EQ(readReplayFile(file), c.replaces ? c.offered : run(5, 1000)) << c.what;
  }
  // A kept run with a path is not replaced by the same run again.
  test::TempDir dir("best");
  const auto file = dir.path() / "replays" / "Level4.tap";
  writeReplayFile(file, withPath(run(5, 1000)));
  EXPECT_FALSE(ReplayRecorder::keepBestRun(file, withPath(run(5, 1000))));
}

TEST(ReplayBestRun, AMissingOrDamagedFileTakesTheNewRun) {
  base::log::setSink([](base::LogLevel, std::string_view) {});
  test::TempDir dir("best");
  const auto file = dir.path() / "replays" / "Level4.tap";
  EXPECT_TRUE(ReplayRecorder::keepBestRun(file, run(1, 100)));
  EXPECT_EQ(readReplayFile(file), run(1, 100));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "TPRY\x01garbage";
  EXPECT_TRUE(ReplayRecorder::keepBestRun(file, run(0, 100)));
  EXPECT_EQ(readReplayFile(file), run(0, 100));
  base::log::setSink({});
}

}  // namespace
}  // namespace tapway
