// The difficulty curve as the generated levels carry it: new elements come
// in one at a time with room to learn them and stay once in, the levels get
// denser in taps and faster in taps a second, and the colour schemes vary
// from level to level. (That windows narrow gently along the curve is a
// rule of the level validator, which plays the levels.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/ContentWorld.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Layers.h"
#include "engine/store/Store.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;
using eng::Object;

struct LevelFacts {
  int tiles = 0;                     // tiles to run on: ground (markers and crates stand on it), arrows, pads
  int taps = 0;                      // arrows and jump pads
  std::set<std::string> has;         // the elements it holds
  std::vector<std::string> markers;  // colour markers in path order
};

const std::set<std::string, std::less<>> kMarkerTags = {
    std::string(n::kTagGreen),    std::string(n::kTagOrange), std::string(n::kTagPink), std::string(n::kTagViolet),
    std::string(n::kTagBlueBlur), std::string(n::kTagCamSam), std::string(n::kTagBlue), std::string(n::kTagPinkBlur)};

class LevelCurveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto e = test::makeContentEngine();
    const int number = e->layers().find(n::kLayerNumber);
    const int ground = e->layers().find(n::kLayerGround);
    for (Object* root : test::buildAllLevels(*e)) {
      LevelFacts f;
      std::set<std::pair<long, long>> hazards;
      for (const Object* o : root->findChild("Path")->children()) {
        if (o->layer() == number) {
          ++f.taps;
          ++f.tiles;
          f.has.insert("turns");
        } else if (o->tag() == n::kTagJump) {
          ++f.taps;
          ++f.tiles;
          f.has.insert("jumps");
        } else if (o->layer() == ground) {
          ++f.tiles;
        } else if (o->name() == n::kObjDead) {
          hazards.insert({std::lround(o->position().x), std::lround(o->position().y)});
        }
        if (kMarkerTags.count(o->tag())) {
          f.markers.push_back(o->tag());
          f.has.insert("markers");
          f.has.insert(o->tag());
        }
        if (o->tag() == n::kTagHard) f.has.insert("crates");
      }
      // A diamond over a hazard is one over a pit: taken in the air.
      for (const Object* d : root->findChild(n::kChildDiamond)->children())
        if (hazards.count({std::lround(d->position().x), std::lround(d->position().y)})) f.has.insert("air diamonds");
      levels().push_back(f);
    }
  }
  static std::vector<LevelFacts>& levels() {
    static std::vector<LevelFacts> l;
    return l;
  }
  // The first level (from 1) that holds `element`, 0 when none does.
  static int debut(const std::string& element) {
    for (std::size_t i = 0; i < levels().size(); ++i)
      if (levels()[i].has.count(element)) return static_cast<int>(i) + 1;
    return 0;
  }
};

TEST_F(LevelCurveTest, ElementsComeInOneAtATimeWithRoomToLearnThem) {
  ASSERT_GT(levels().size(), 60u);
  // Turns first, then jumps over the pit, diamonds in the air, the colour
  // markers, the purple rush, crates.
  const std::vector<std::string> order = {"turns", "jumps", "air diamonds", "markers", std::string(n::kTagViolet),
                                          "crates"};
  EXPECT_EQ(debut("turns"), 1);
  for (std::size_t i = 1; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    ASSERT_GT(debut(order[i]), 0);
    EXPECT_GE(debut(order[i]), debut(order[i - 1]) + 3) << "after " << order[i - 1];
  }
  // The colour markers themselves come in one per level, the first level
  // with markers holds just one kind, and none comes in on a level where
  // something else does.
  std::map<int, std::string> debuts;
  for (const std::string& m : kMarkerTags) {
    const int level = debut(m);
    ASSERT_GT(level, 0) << m;
    EXPECT_TRUE(debuts.emplace(level, m).second) << m << " and " << debuts[level] << " both at level " << level;
  }
  const LevelFacts& first = levels()[static_cast<std::size_t>(debut("markers")) - 1];
  EXPECT_EQ(std::set<std::string>(first.markers.begin(), first.markers.end()).size(), 1u);
  for (const std::string& e : {std::string("jumps"), std::string("air diamonds"), std::string("crates")})
    EXPECT_FALSE(debuts.count(debut(e))) << e;
}

TEST_F(LevelCurveTest, ElementsStayOnceTheyAreIn) {
  for (const std::string& e : {std::string("jumps"), std::string("air diamonds"), std::string("markers"),
                               std::string(n::kTagViolet), std::string("crates")}) {
    SCOPED_TRACE(e);
    const int from = debut(e);
    ASSERT_GT(from, 0);
    int since = 0;  // levels in a row without it
    for (std::size_t i = static_cast<std::size_t>(from); i < levels().size(); ++i) {
      since = levels()[i].has.count(e) ? 0 : since + 1;
      EXPECT_LT(since, 10) << "missing from level " << i + 1 - 9 << " to " << i + 1;
    }
  }
}

TEST_F(LevelCurveTest, EachChapterUsesItsElementInEveryLevel) {
  struct Chapter {
    int first, last;
    std::string element;
  };
  const std::vector<Chapter> chapters = {{6, 10, "jumps"},
                                         {11, 15, "air diamonds"},
                                         {16, 30, "markers"},
                                         {31, 45, std::string(n::kTagViolet)},
                                         {46, 60, "crates"}};
  ASSERT_GE(levels().size(), 60u);
  for (const Chapter& c : chapters)
    for (int level = c.first; level <= c.last; ++level)
      EXPECT_TRUE(levels()[static_cast<std::size_t>(level) - 1].has.count(c.element))
          << "level " << level << " has no " << c.element;
}

TEST_F(LevelCurveTest, LevelsGrowDenserInTaps) {
  // Taps per tile, averaged over 20 levels at a time: a chapter that brings
  // something in may ease off a little, the curve as a whole climbs.
  constexpr std::size_t kSpan = 20;
  ASSERT_GT(levels().size(), 2 * kSpan);
  std::vector<double> mean;
  for (std::size_t i = 0; i + kSpan <= levels().size(); ++i) {
    double sum = 0;
    for (std::size_t j = i; j < i + kSpan; ++j) sum += static_cast<double>(levels()[j].taps) / levels()[j].tiles;
    mean.push_back(sum / kSpan);
  }
  double high = 0;
  for (std::size_t i = 0; i < mean.size(); ++i) {
    high = std::max(high, mean[i]);
    EXPECT_GE(mean[i], 0.85 * high) << "levels " << i + 1 << " to " << i + kSpan;
  }
  EXPECT_GE(mean.back(), 1.3 * mean.front());
}

// Seconds of play of each level as the bot plays it from the level map: from
// the runner standing on the level's start block to its reaching the next
// level's (the last level: to the stop marker). Empty when a level did not
// get there; `where` then says which and where the runner was.
std::vector<double> playedSeconds(std::size_t count, std::string& where) {
  std::vector<double> out;
  for (std::size_t i = 0; i < count; ++i) {
    const int level = static_cast<int>(i) + 1;
    auto e = test::makeContentEngine(11);
    if (!test::enterLevel(*e, level)) {
      where = "no runner on level " + std::to_string(level);
      return {};
    }
    long frames = 0;
    const auto next = [&](eng::Engine& en) {
      ++frames;
      return en.store().getInt(keys::ValueMaxLevel) > level;
    };
    const test::PlayResult r = test::playGame(*e, {test::Timing::Late, test::Timing::Middle, true}, 240, next);
    if (e->store().getInt(keys::ValueMaxLevel) <= level && !(i + 1 == count && r.runnerGone)) {
      where = "level " + std::to_string(level) + " ended at " + std::to_string(r.last.x) + ", " +
              std::to_string(r.last.y) + (r.runnerGone ? " (runner gone)" : " (still running)");
      return {};
    }
    out.push_back(static_cast<double>(frames) / 60);
  }
  return out;
}

TEST_F(LevelCurveTest, TheTapRateClimbsAsThePlayerFeelsIt) {
#if defined(TAPWAY_SANITIZED)
  GTEST_SKIP() << "the optimised build plays every level (minutes under the sanitizers)";
#endif
  std::string where;
  const std::vector<double> seconds = playedSeconds(levels().size(), where);
  ASSERT_EQ(seconds.size(), levels().size()) << where;
  std::vector<double> rate;
  for (std::size_t i = 0; i < seconds.size(); ++i) rate.push_back(levels()[i].taps / seconds[i]);
  // No level comes noticeably slower than the fastest of the ten before it:
  // a player feels a drop from the pace they have just mastered, not a
  // level that only matches it.
  constexpr double kShare = 0.9;
  for (std::size_t i = 1; i < rate.size(); ++i) {
    const double fastest = *std::max_element(rate.begin() + static_cast<long>(i > 10 ? i - 10 : 0),
                                             rate.begin() + static_cast<long>(i));
    EXPECT_GE(rate[i], kShare * fastest) << "level " << i + 1 << ": " << levels()[i].taps << " taps in "
                                         << seconds[i] << " s";
  }
  // And each chapter asks for clearly more taps a second than the one
  // before it.
  const std::vector<std::pair<int, int>> chapters = {{1, 5},   {6, 10},  {11, 15}, {16, 30},
                                                     {31, 45}, {46, 60}, {61, 145}};
  ASSERT_EQ(chapters.back().second, static_cast<int>(rate.size()));
  double before = 0;
  for (const auto& [first, last] : chapters) {
    double sum = 0;
    for (int level = first; level <= last; ++level) sum += rate[static_cast<std::size_t>(level) - 1];
    const double mean = sum / (last - first + 1);
    EXPECT_GE(mean, 1.05 * before) << "levels " << first << " to " << last;
    before = mean;
  }
}

TEST_F(LevelCurveTest, ColourSchemesVaryFromLevelToLevel) {
  // The marker a level opens with picks its scheme (and pace).
  std::vector<std::string> openers;
  for (const LevelFacts& f : levels())
    if (!f.markers.empty()) openers.push_back(f.markers.front());
  ASSERT_GT(openers.size(), 50u);
  EXPECT_GE(std::set<std::string>(openers.begin(), openers.end()).size(), 6u);
  for (std::size_t i = 2; i < openers.size(); ++i)
    EXPECT_FALSE(openers[i] == openers[i - 1] && openers[i] == openers[i - 2]) << "three in a row: " << openers[i];
}

}  // namespace
}  // namespace tapway
