// The level validator: small hand-made levels, each broken in one way, that
// it must reject (and the same level unbroken, which it must pass), the
// rule that windows narrow gently, and the game's own levels validated by
// the program's --validate-levels in CI.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChildProcess.h"
#include "app/LevelValidator.h"
#include "app/autoplay/HumanModel.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;

// A level of the fixture, as the level tool would write it: pieces of the
// path relative to the level's start block, and its diamonds.
struct FixtureLevel {
  std::vector<std::string> pieces;  // JSON objects
  std::vector<std::pair<float, float>> diamonds;
  std::pair<int, int> origin;  // world position of the start block
};

std::string piece(const std::string& block, float x, float y, int rotation = 0, const std::string& extra = "") {
  std::ostringstream s;
  s << R"({"template": "Prefabs/Blocks/)" << block << R"(", "position": [)" << x << ", " << y << "]";
  if (rotation) s << R"(, "rotation": )" << rotation;
  if (!extra.empty()) s << ", " << extra;
  s << "}";
  return s.str();
}

std::string levelString(int number) {
  return piece(
      "LevelString", 4, 8, 0,
      R"("components": [{"type": "LevelString", "levelName": "Level", "number": )" + std::to_string(number) + "}]");
}

// Level 1: four tiles up, a corner to the right, four tiles right, a corner
// up, the level string that builds level 2, the finish. One diamond on the
// way.
FixtureLevel goodFirstLevel() {
  FixtureLevel l;
  l.origin = {0, 0};
  l.pieces = {piece("Start", 0, 0),       piece("Ground", 0, 1),      piece("Ground", 0, 2),
              piece("Ground", 0, 3),      piece("ArrowRight", 0, 4),  piece("Saw", 0, 5),
              piece("Ground", 1, 4, 270), piece("Ground", 2, 4, 270), piece("Ground", 3, 4, 270),
              piece("ArrowUp", 4, 4),     piece("Saw", 5, 4, 270),    piece("Ground", 4, 5),
              piece("Ground", 4, 6),      piece("Ground", 4, 7),      levelString(2),
              piece("Ground", 4, 8),      piece("Ground", 4, 9),      piece("Finish", 4, 10)};
  l.diamonds = {{0, 2}};
  return l;
}

// Level 2, the last: straight on to its finish and the stop marker.
FixtureLevel lastLevel() {
  FixtureLevel l;
  l.origin = {4, 11};
  l.pieces = {piece("Start", 0, 0),  piece("Ground", 0, 1), piece("Ground", 0, 2), piece("Ground", 0, 3),
              piece("Finish", 0, 4), piece("Ground", 0, 5), piece("Ground", 0, 6), piece("Ground", 0, 7),
              piece("Stop", 0, 8),   piece("Ground", 0, 8), piece("Ground", 0, 9)};
  return l;
}

// The game's assets with the levels replaced by the fixture's.
class FixtureAssets {
 public:
  explicit FixtureAssets(const std::vector<FixtureLevel>& levels) : dir_("tapway-levels") {
    const fs::path real = test::assetsDir();
    for (const auto& entry : fs::directory_iterator(real)) {
      const std::string name = entry.path().filename().string();
      if (name == "Prefabs" || name == "Levels") continue;
      fs::create_symlink(entry.path(), dir_.path() / name);
    }
    fs::create_directories(dir_.path() / "Prefabs");
    for (const char* sub : {"Blocks", "Character"})
      fs::create_symlink(real / "Prefabs" / sub, dir_.path() / "Prefabs" / sub);
    // The game scene's own templates (the flag, the death marker).
    for (const char* t : {"Flag.json", "XDead.json"})
      fs::create_symlink(real / "Prefabs" / t, dir_.path() / "Prefabs" / t);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const FixtureLevel& l = levels[i];
      const std::string name = "Level" + std::to_string(i + 1);
      std::string path, diamonds;
      for (const std::string& p : l.pieces) path += (path.empty() ? "" : ", ") + p;
      for (const auto& [x, y] : l.diamonds) diamonds += (diamonds.empty() ? "" : ", ") + piece("Diamond", x, y);
      dir_.write("Prefabs/" + name + ".json",
                 R"({"name": ")" + name + R"(", "tag": "Level", "children": [{"name": "Path", "children": [)" + path +
                     R"(]}, {"name": "Diamond", "children": [)" + diamonds + "]}]}");
      dir_.write("Levels/Level1/" + name + ".json",
                 R"({"Name": ")" + name + R"(", "ObjectsToSpawn": [{"PrefabType": ")" + name + R"(", "PosX": )" +
                     std::to_string(l.origin.first) + R"(, "PosY": )" + std::to_string(l.origin.second) +
                     R"(, "PosZ": 0}]})");
    }
  }
  const fs::path& path() const { return dir_.path(); }

 private:
  test::TempDir dir_;
};

LevelReport validateFixture(const std::vector<FixtureLevel>& levels, int level) {
  FixtureAssets assets(levels);
  LevelValidatorOptions o;
  o.assets = assets.path();
  o.jobs = 4;
  return LevelValidator(o).validate(level);
}

// The problems, and what a tap on each frame did (0 kills, 1 lives, 2 with
// every diamond), to read a failure by.
std::string problemsOf(const LevelReport& r) {
  std::string s;
  for (const std::string& p : r.problems) s += p + "\n";
  for (std::size_t i = 0; i < r.taps.size(); ++i) {
    s += "tap " + std::to_string(i + 1) + " from " + std::to_string(r.taps[i].from) + ":";
    for (std::uint8_t c : r.taps[i].outcome) s += " " + std::to_string(c);
    s += "\n";
  }
  return s;
}

TEST(LevelValidatorTest, PassesTheUnbrokenLevelsAndMeasuresTheirTaps) {
  const std::vector<FixtureLevel> levels = {goodFirstLevel(), lastLevel()};
  const LevelReport first = validateFixture(levels, 1);
  EXPECT_TRUE(first.ok()) << problemsOf(first);
  EXPECT_TRUE(first.finished);
  EXPECT_EQ(first.collected, 1);
  EXPECT_EQ(first.diamonds, 1);
  ASSERT_EQ(first.taps.size(), 2u);
  for (const TapRecord& t : first.taps) {
    EXPECT_FALSE(t.jump);
    // The ahead cast sees an arrow bar from 0.7 units before it until the
    // runner is through it: some 25 frames at 2.2 units per second. Every
    // frame of it was tried, and a few past each end, which kill.
    EXPECT_GE(t.survival.width(), LevelValidator::kMinSurvival);
    EXPECT_LE(t.survival.width(), 27);
    EXPECT_LE(t.survival.first, 0);
    EXPECT_GE(t.survival.last, 0);
    EXPECT_TRUE(t.survival.holes.empty());
    ASSERT_FALSE(t.outcome.empty());
    EXPECT_EQ(t.outcome.front(), 0);
    EXPECT_EQ(t.outcome.back(), 0);
    // The diamond window lies inside the survival window and holds the bot.
    EXPECT_GE(t.diamond.first, t.survival.first);
    EXPECT_LE(t.diamond.last, t.survival.last);
    EXPECT_LE(t.diamond.first, 0);
    EXPECT_GE(t.diamond.last, 0);
  }
  // The diamond at (0, 2) is on the lane before the first corner: every tap
  // that turns there keeps it, so its window is the survival window.
  EXPECT_EQ(first.taps[0].diamond.width(), first.taps[0].survival.width());
  // Four tiles between the corners at 2.2 units per second.
  EXPECT_NEAR(first.closest, 4 / 2.2 * 60, 8);
  EXPECT_EQ(first.narrowest, std::min(first.taps[0].survival.width(), first.taps[1].survival.width()));
  for (const SkillSuccess& s : first.success) EXPECT_GT(s.finish, 0);

  const LevelReport last = validateFixture(levels, 2);
  EXPECT_TRUE(last.ok()) << problemsOf(last);
  EXPECT_TRUE(last.finished) << "the stop marker ends the last level";
  EXPECT_TRUE(last.taps.empty());
}

TEST(LevelValidatorTest, RejectsEachBrokenLevel) {
  struct Case {
    const char* name;
    std::function<void(FixtureLevel&)> breakIt;
    const char* problem;  // part of the problem it must report
    bool finishes;        // whether the run still gets through
  };
  auto replace = [](FixtureLevel& l, const std::string& from, const std::string& to) {
    for (std::string& p : l.pieces)
      if (p == from) p = to;
  };
  const std::vector<Case> cases = {
      {"unfinishable: the corner's arrow points off the path",
       [&](FixtureLevel& l) { replace(l, piece("ArrowRight", 0, 4), piece("ArrowLeft", 0, 4)); }, "left the level",
       false},
      {"a saw in the lane and nothing to tap for",
       [&](FixtureLevel& l) { replace(l, piece("ArrowRight", 0, 4), piece("Ground", 0, 4)); },
       "nothing ahead to tap for", false},
      {"an unreachable diamond beside the path",
       [](FixtureLevel& l) {
         l.diamonds.push_back({2, 2});
       },
       "collected 1 of 2 diamonds", true},
      // Hazards just below and just above the lane after the corner: only
      // a turn in the last few frames before the arrow keeps the runner
      // clear of both.
      {"a window too narrow",
       [](FixtureLevel& l) {
         l.pieces.push_back(R"({"name": "Dead", "layer": "Hazard", "position": [2, 3.31], "components": )"
                            R"([{"type": "BoxCollider2D", "size": [2.4, 0.5], "isTrigger": false}]})");
       },
       "frames, under 8 display frames", true},
      // A strip of saw just off the lane after the corner, a little more
      // than half the runner's width from it: a runner that turned on a
      // middle frame of the window brushes it; the late taps pass inside
      // it, the earliest outside.
      {"a hole in the window",
       [](FixtureLevel& l) {
         l.pieces.push_back(R"({"name": "Dead", "layer": "Hazard", "position": [2.5, 3.555], "components": )"
                            R"([{"type": "BoxCollider2D", "size": [2.0, 0.02], "isTrigger": false}]})");
       },
       "tap 1 at (0, 4): the survival window has a hole", true},
      // Two diamonds past the corner, off the new lane on either side: a
      // turn close to the arrow's centre reaches one, an early turn the
      // other, and only a few frames between reach both.
      {"a narrow diamond window",
       [](FixtureLevel& l) {
         l.diamonds.push_back({2, 4.3f});
         l.diamonds.push_back({3, 3.38f});
       },
       "tap 1 at (0, 4): diamond window", true},
      {"no finish", [&](FixtureLevel& l) { replace(l, piece("Finish", 4, 10), piece("Ground", 4, 10)); },
       "the finish is missing", false},
      {"no level string", [&](FixtureLevel& l) { replace(l, levelString(2), piece("Ground", 4, 8)); },
       "no level string built Level2", false},
      {"a level string that builds the wrong level",
       [&](FixtureLevel& l) { replace(l, levelString(2), levelString(1)); }, "builds Level1", false},
      {"Pink before Violet",
       [](FixtureLevel& l) {
         l.pieces.push_back(piece("MarkerPink", 0, 1));
         l.pieces.push_back(piece("MarkerViolet", 4, 6));
       },
       "purple rush runs under the finish's slow-down", true},
      {"a reverse turn armed while the forward one still is",
       [](FixtureLevel& l) {
         l.pieces.push_back(piece("MarkerCamSam", 0, 1));
         l.pieces.push_back(piece("MarkerOrange", 2, 4));
       },
       "both view turns are armed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureLevel broken = goodFirstLevel();
    c.breakIt(broken);
    const LevelReport r = validateFixture({broken, lastLevel()}, 1);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(problemsOf(r).find(c.problem), std::string::npos) << problemsOf(r);
    EXPECT_EQ(r.finished, c.finishes) << problemsOf(r);
  }
}

// Where no worker process can start (a process limit, say), the levels are
// still validated, one at a time in the validator's own process, with the
// same findings as workers give.
TEST(LevelValidatorTest, ValidatesOneLevelAtATimeWhenNoWorkerStarts) {
  const std::vector<FixtureLevel> levels = {goodFirstLevel(), lastLevel()};
  FixtureAssets assets(levels);
  LevelValidatorOptions o;
  o.assets = assets.path();
  o.jobs = 4;
  o.workers = 2;
  const auto run = [&](pid_t (*spawn)()) {
    o.spawnWorker = spawn;
    std::ostringstream out;
    auto reports = LevelValidator(o).validateAll(out);
    return std::make_pair(reports, out.str());
  };
  const auto [reports, out] = run([]() -> pid_t {
    errno = EAGAIN;
    return -1;
  });
  ASSERT_EQ(reports.size(), 2u) << out;
  for (const LevelReport& r : reports) EXPECT_TRUE(r.ok()) << problemsOf(r);
  EXPECT_NE(out.find("2 levels: 2 ok, 0 failed"), std::string::npos) << out;
  const auto [workers, workersOut] = run(nullptr);
  ASSERT_EQ(workers.size(), 2u) << workersOut;
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(reportLine(reports[i]), reportLine(workers[i]));
  // A worker tries each tap in itself, putting its memory back after each
  // try where the kernel can track what a try writes; the validator's own
  // process tries each in a copy of itself. Every frame's outcome agrees.
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(reports[i].taps.size(), workers[i].taps.size());
    for (std::size_t t = 0; t < reports[i].taps.size(); ++t) {
      EXPECT_EQ(reports[i].taps[t].from, workers[i].taps[t].from) << "level " << i + 1 << ", tap " << t + 1;
      EXPECT_EQ(reports[i].taps[t].outcome, workers[i].taps[t].outcome) << "level " << i + 1 << ", tap " << t + 1;
    }
  }
}

// The model's figures: the same under the same seed, within a point or two
// of the exact figure under another, and the exact figure itself for a
// level whose windows are known.
TEST(LevelValidatorTest, ModelSuccessIsStableUnderItsSeed) {
  LevelReport r;
  r.level = 3;
  for (int i = 0; i < 20; ++i) {
    TapRecord t;
    t.measured = true;
    t.from = -12;
    // Frames -12 to -9 kill, -8 to -5 live, -4 to +1 live with every
    // diamond, +2 and later kill.
    for (int f = -12; f <= 3; ++f) t.outcome.push_back(f < -8 || f > 1 ? 0 : f < -4 ? 1 : 2);
    r.taps.push_back(t);
  }
  // The exact figures: per tap, the chance that the error, rounded to
  // frames, lands in -8 to +1 (lives) or -4 to +1 (every diamond).
  auto chance = [](const HumanSkill& k, double lo, double hi) {
    const double frame = 1000.0 / 60.0;
    auto cdf = [&](double frames) { return 0.5 * std::erfc(-(frames * frame + k.leadMs) / (k.spreadMs * std::sqrt(2.0))); };
    return cdf(hi + 0.5) - cdf(lo - 0.5);
  };
  const auto a = LevelValidator::modelSuccess(r, 20000, 5);
  const auto b = LevelValidator::modelSuccess(r, 20000, 5);
  const auto c = LevelValidator::modelSuccess(r, 20000, 6);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(std::string(kSkills[k].name));
    EXPECT_EQ(a[k].finish, b[k].finish);
    EXPECT_EQ(a[k].allDiamonds, b[k].allDiamonds);
    EXPECT_NEAR(a[k].finish, c[k].finish, 1.5);
    EXPECT_NEAR(a[k].allDiamonds, c[k].allDiamonds, 1.5);
    EXPECT_NEAR(a[k].finish, 100 * std::pow(chance(kSkills[k], -8, 1), 20), 1.5);
    EXPECT_NEAR(a[k].allDiamonds, 100 * std::pow(chance(kSkills[k], -4, 1), 20), 1.5);
  }
}

// The model playing a level itself, watching the runner: the same runs
// under the same seed, and on the fixture, whose windows are wide (the
// table gives the beginner 98 % finished), nearly every run finished.
TEST(LevelValidatorTest, TheModelPlayingALevelIsStableUnderItsSeed) {
  const std::vector<FixtureLevel> levels = {goodFirstLevel(), lastLevel()};
  FixtureAssets assets(levels);
  LevelValidatorOptions o;
  o.assets = assets.path();
  o.jobs = 4;
  const LevelValidator v(o);
  const SkillSuccess a = v.playModel(1, kBeginner, 12, 5);
  const SkillSuccess b = v.playModel(1, kBeginner, 12, 5);
  const SkillSuccess c = v.playModel(1, kBeginner, 12, 6);
  EXPECT_EQ(a.finish, b.finish);
  EXPECT_EQ(a.allDiamonds, b.allDiamonds);
  for (const SkillSuccess& s : {a, c}) {
    EXPECT_GE(s.finish, 75);
    EXPECT_LE(s.allDiamonds, s.finish);
  }
  // The same play in the validator's report, after the bot's own run.
  o.modelPlays = 8;
  const LevelReport r = LevelValidator(o).validate(1);
  EXPECT_EQ(r.playedRuns, 8);
  for (const SkillSuccess& s : r.played) EXPECT_GE(s.finish, 75) << reportLine(r);
}

TEST(LevelValidatorTest, WindowsMayNarrowOnlyGentlyFromLevelToLevel) {
  struct Case {
    std::vector<int> narrowest;  // per level, from level 1; -1: no taps
    std::vector<int> failing;    // levels that break the rule
  };
  const std::vector<Case> cases = {
      {{17, 17, 16, 15, 14, 14, 13, 12, 12}, {}},
      {{17, 17, 12}, {3}},
      {{17, 13, 9, 5}, {}},  // a step of four each time is still gentle
      {{17, 9, 12}, {2}},
      // The ten levels before count, not just the one before, and no more.
      {{10, 20, 20, 20, 5}, {5}},
      {{10, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 15}, {12}},
      {{-1, 17, -1, 12}, {4}},
  };
  for (const Case& c : cases) {
    std::vector<LevelReport> reports;
    for (std::size_t i = 0; i < c.narrowest.size(); ++i) {
      LevelReport r;
      r.level = static_cast<int>(i) + 1;
      r.narrowest = c.narrowest[i];
      reports.push_back(r);
    }
    LevelValidator::checkNarrowing(reports);
    std::vector<int> failing;
    for (const LevelReport& r : reports)
      if (!r.ok()) failing.push_back(r.level);
    EXPECT_EQ(failing, c.failing) << ::testing::PrintToString(c.narrowest);
  }
}

// The game's levels through the program itself, a stretch of them per test
// (each has its own time limit). Every level in the optimised build; under
// the sanitizers, where all of them would take far longer (the window
// searches copy the run some 100 000 times), the first three levels and the
// last two (the stop marker) only.
class EveryLevelOfTheGame : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryLevelOfTheGame, Passes) {
  const std::string range = GetParam();
#if defined(TAPWAY_SANITIZED)
  if (range != "1-70") GTEST_SKIP() << "the optimised build plays these";
  const std::vector<std::vector<std::string>> runs = {{"--levels", "1-3"}, {"--levels", "144-145"}};
#else
  const std::vector<std::vector<std::string>> runs = {{"--levels", range}};
#endif
  for (const auto& levels : runs) {
    std::vector<std::string> args = {"--validate-levels", "--assets", test::assetsDir().string()};
    args.insert(args.end(), levels.begin(), levels.end());
    test::Child child(args);
    // Every window tried frame by frame is minutes of work for one core;
    // the validator spreads it over all of them. The limit only catches a
    // hang: on two loaded cores a stretch can take a quarter of an hour.
    const test::ChildResult r = child.finish(std::chrono::minutes(28));
    ASSERT_TRUE(r.exited) << "timed out: " << r.timedOut << r.out;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" failed; narrowest survival window"), std::string::npos) << r.out;
    if (levels[1] != "1-70") continue;

    // Every level reported, and the characters' thresholds at a steady
    // rhythm: the play time from one threshold to the next changes by at
    // most a quarter from one stretch to the next.
    std::vector<double> seconds = {0};
    const std::regex line(R"(^Level(\d+): ok, ([0-9.]+) s,)");
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
      std::smatch m;
      if (std::regex_search(l, m, line) && std::stoi(m[1]) == static_cast<int>(seconds.size()))
        seconds.push_back(std::stod(m[2]));
    }
    ASSERT_EQ(seconds.size(), 71u) << r.out;
    EXPECT_NE(r.out.find("70 levels: 70 ok, 0 failed"), std::string::npos);
    const std::vector<int> thresholds = {2, 5, 10, 15, 17, 20, 23, 25, 27, 30, 35, 40, 45, 50, 55, 60, 65, 70};
    double before = 0;
    int from = 1;
    for (int t : thresholds) {
      double stretch = 0;
      for (int level = from; level <= t; ++level) stretch += seconds[static_cast<std::size_t>(level)];
      if (before > 0) {
        EXPECT_GT(stretch, before * 0.75) << "levels " << from << " to " << t;
        EXPECT_LT(stretch, before * 1.25) << "levels " << from << " to " << t;
      }
      before = stretch;
      from = t + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stretches, EveryLevelOfTheGame, ::testing::Values("1-70", "71-110", "111-145"));

}  // namespace
}  // namespace tapway
