// Stored level numbers are brought into the levels the data folder holds,
// whichever folder the game was started on, and however often it switches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "levels/LevelRange.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

struct Root {
  int levels;
  std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>("level-range");
};

TEST(LevelRange, ClampsToTheLevelsOfTheFolderInUse) {
  Root roots[] = {{3}, {0}, {7}, {1}};
  for (Root& r : roots)
    for (int n = 1; n <= r.levels; ++n) r.dir->write("Levels/Level1/Level" + std::to_string(n) + ".json", "{}");
  // Back and forth between the folders, as the tests and the tools do.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Root& r : roots) {
      SCOPED_TRACE(std::to_string(r.levels) + " levels, pass " + std::to_string(pass));
      auto e = test::makeEngine(r.dir->path());
      const int top = std::max(1, r.levels);
      EXPECT_EQ(LevelRange::last(*e), r.levels);
      EXPECT_EQ(LevelRange::clampNumber(*e, 0), 1);
      EXPECT_EQ(LevelRange::clampNumber(*e, r.levels + 5), top);
      EXPECT_EQ(LevelRange::clampNumber(*e, 1000000), top);
      EXPECT_EQ(LevelRange::clampNumber(*e, r.levels), top);
      EXPECT_EQ(LevelRange::clampIndex(*e, -3), 0);
      EXPECT_EQ(LevelRange::clampIndex(*e, 2147483647), top - 1);
    }
  }
}

}  // namespace
}  // namespace tapway
