// The player's statistics as kept in the store: what a run of events
// leaves, the bound on the death positions, what a damaged record reads as,
// the heat map's cells and the CSV export.
#include "core/Statistics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/store/Store.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Statistics, AScriptedRunOfAttemptsLeavesItsCountsBestsAndTime) {
  eng::Store store;
  // Level 3: a death 300 steps in, another 120 steps in, then a finish
  // with 5 diamonds in 900 steps, then a slower finish with more diamonds.
  Statistics::attempt(store, 3);
  Statistics::death(store, 3, {4.1f, 7.9f, 0}, 300);
  Statistics::attempt(store, 3);
  Statistics::death(store, 3, {4.0f, 8.0f, 0}, 120);
  Statistics::attempt(store, 3);
  Statistics::finish(store, 3, 5, 900);
  Statistics::attempt(store, 3);
  Statistics::finish(store, 3, 8, 1000);
  Statistics::attempt(store, 4);

  const LevelStats three = Statistics::read(store, 3);
  EXPECT_EQ(three.attempts, 4);
  EXPECT_EQ(three.deaths, 2);
  EXPECT_EQ(three.finishes, 2);
  EXPECT_EQ(three.bestDiamonds, 8);
  EXPECT_EQ(three.bestSteps, 900);
  EXPECT_EQ(three.steps, 300 + 120 + 900 + 1000);
  ASSERT_EQ(three.spots.size(), 2u);
  EXPECT_EQ(three.spots[0], (LevelStats::Spot{16, 32}));  // quarter units: 4.1 and 7.9 rounded
  EXPECT_EQ(Statistics::read(store, 4), (LevelStats{.attempts = 1, .spots = {}}));
  EXPECT_EQ(Statistics::read(store, 5), LevelStats{});

  // Records only: no key of the game's was touched.
  EXPECT_TRUE(store.entries().empty());
  EXPECT_EQ(store.records().size(), 2u);
  // A level number outside the game's (a damaged index) is no level.
  Statistics::attempt(store, 0);
  Statistics::death(store, -2, {}, 10);
  EXPECT_EQ(store.records().size(), 2u);

  const Statistics::Totals sum = Statistics::totals(store, 145);
  EXPECT_EQ(sum.levelsPlayed, 2);
  EXPECT_EQ(sum.attempts, 5);
  EXPECT_EQ(sum.deaths, 2);
  EXPECT_EQ(sum.finishes, 2);
  EXPECT_EQ(sum.steps, 2320);
}

TEST(Statistics, KeepsOnlyTheMostRecentDeathPositionsOfALevel) {
  eng::Store store;
  const int deaths = 3 * static_cast<int>(Statistics::kMaxSpots) + 7;
  std::size_t longest = 0;
  for (int i = 0; i < deaths; ++i) {
    // Far out in the world, where the coordinates' text is longest.
    Statistics::death(store, 145, {-100000.0f + static_cast<float>(i), -100000.0f, 0}, 50);
    longest = std::max(longest, store.record(Statistics::recordName(145))->size());
  }
  const LevelStats s = Statistics::read(store, 145);
  EXPECT_EQ(s.deaths, deaths);
  ASSERT_EQ(s.spots.size(), Statistics::kMaxSpots);
  // Oldest first, ending on the last death.
  EXPECT_EQ(s.spots.back().x, (-100000 + deaths - 1) * 4);
  EXPECT_EQ(s.spots.front().x, (-100000 + deaths - static_cast<int>(Statistics::kMaxSpots)) * 4);
  EXPECT_LT(longest, 1200u) << "a level's record grows with its deaths";
}

TEST(Statistics, ARecordThatCannotBeReadGivesZerosNotGarbage) {
  struct Case {
    const char* text;
    LevelStats expected;
  };
  const Case cases[] = {
      {"", {}},
      {"rubbish", {}},
      {"attempts=x;deaths=2", {.deaths = 2, .spots = {}}},
      {"attempts=-5;finishes=99999999999", {}},
      {"attempts=3;color=blue;spots=1,2 nonsense 3,", {.attempts = 3, .spots = {{1, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Statistics::decode(c.text), c.expected);
  }
  const LevelStats full{3, 2, 1, 7, 800, 1234, {{-4, 12}, {8, 40}}};
  EXPECT_EQ(Statistics::decode(Statistics::encode(full)), full);
  // More positions than the bound (a record written elsewhere): the newest.
  std::string many = "spots=";
  for (std::size_t i = 0; i < Statistics::kMaxSpots + 10; ++i) many += std::to_string(i) + ",0 ";
  const LevelStats trimmed = Statistics::decode(many);
  ASSERT_EQ(trimmed.spots.size(), Statistics::kMaxSpots);
  EXPECT_EQ(trimmed.spots.front().x, 10);
}

TEST(Statistics, TheHeatMapCountsDeathsPerTileHottestFirst) {
  LevelStats s;
  // Quarter units: three deaths on tile (2, 5), one on (3, 5), two on
  // (-1, 0) (rounded to the nearest tile centre).
  s.spots = {{8, 20}, {9, 19}, {12, 20}, {-4, 1}, {7, 21}, {-3, -1}};
  const std::vector<HeatCell> cells = Statistics::heatCells(s);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].deaths, 3);
  EXPECT_EQ(cells[0].centre, (eng::Vec2{2, 5}));
  EXPECT_EQ(cells[1].deaths, 2);
  EXPECT_EQ(cells[1].centre, (eng::Vec2{-1, 0}));
  EXPECT_EQ(cells[2].deaths, 1);
  EXPECT_TRUE(Statistics::heatCells(LevelStats{}).empty());
}

TEST(Statistics, ExportsEveryLevelPlayedAsCsvReplacingTheLastExportWhole) {
  test::TempDir dir("tapway-csv");
  eng::Store store;
  Statistics::attempt(store, 1);
  Statistics::finish(store, 1, 12, 2128);
  Statistics::attempt(store, 2);
  Statistics::death(store, 2, {0, 0, 0}, 230);
  std::string why;
  ASSERT_TRUE(Statistics::exportCsv(store, 145, dir.path(), &why)) << why;
  const fs::path file = dir.path() / Statistics::kCsvName;
  EXPECT_EQ(fileText(file),
            "level,attempts,deaths,finishes,best_diamonds,best_time_s,time_played_s\n"
            "1,1,0,1,12,42.56,42.56\n"
            "2,1,1,0,0,,4.60\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second export replaces the first, and leaves no temporary file.
  Statistics::death(store, 2, {0, 0, 0}, 50);
  ASSERT_TRUE(Statistics::exportCsv(store, 145, dir.path(), &why)) << why;
  EXPECT_NE(fileText(file).find("2,1,2,0,0,,5.60\n"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A link planted at the name is replaced, not written through; a FIFO
  // there is refused and left alone.
  const fs::path elsewhere = dir.path() / "elsewhere.txt";
  { std::ofstream(elsewhere) << "keep"; }
  fs::remove(file);
  fs::create_symlink(elsewhere, file);
  ASSERT_TRUE(Statistics::exportCsv(store, 145, dir.path(), &why)) << why;
  EXPECT_EQ(fileText(elsewhere), "keep");
  EXPECT_FALSE(fs::is_symlink(file));
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_FALSE(Statistics::exportCsv(store, 145, dir.path(), &why));
  EXPECT_NE(why.find("FIFO"), std::string::npos) << why;
}

}  // namespace
}  // namespace tapway
