// Playing the real Game scene with a bot that taps as a person would, at the
// earliest, a middle and the latest moment the runner allows. Every timing
// has to carry the runner through two levels in a row onto the start of the
// next (each corner's arrow bar and each jump's length are sized for it),
// from levels of every stage of the curve and with every jump variant, and
// through the last two levels into the stop marker; not tapping, or not
// jumping, has to kill the runner where the level says.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/ContentWorld.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/store/Store.h"
#include "levels/LevelLoader.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;
using eng::Object;
using eng::Vec3;
using test::PlayResult;
using test::TapPlan;
using test::Timing;

float distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Start {
  int levelIndex;  // stored "ValuePlayLevel" when the scene opens
  std::uint64_t seed;
};

// The number of levels, and the first level with a jump pad, from the level
// data the game has.
int levelCount() {
  auto e = test::makeContentEngine();
  int count = 0;
  while (e->resources().text(n::levelDataPath(n::levelString(count + 1)))) ++count;
  return count;
}

int firstLevelWithAJump() {
  auto e = test::makeContentEngine();
  e->newEmptyScene();
  Object* o = e->scene().createObject("LevelLoader");
  LevelLoader* loader = e->scene().addComponent<LevelLoader>(*o);
  for (int level = 1;; ++level) {
    loader->InitiateLevel(n::levelString(level));
    if (e->scene().findWithTag(n::kTagJump)) return level;
  }
}

struct Played {
  PlayResult result;
  int storedLevel = 0;
  int maxLevel = 0;
  Vec3 stop;
  bool stopFound = false;
};

// Plays two levels from `start`: until the runner reaches the start block of
// the level after them, or is gone.
Played play(const Start& start, TapPlan plan) {
  auto e = test::makeContentEngine(start.seed);
  Played out;
  if (!test::enterLevel(*e, start.levelIndex + 1)) return out;
  out.result = test::playGame(
      *e, plan, 240, [&](eng::Engine& en) { return en.store().getInt(keys::ValueMaxLevel) >= start.levelIndex + 3; });
  // The stop marker ends the last level; it is there from the moment that
  // level is built.
  if (Object* stop = e->scene().findWithTag(n::kTagStop)) {
    out.stop = stop->position();
    out.stopFound = true;
  }
  out.storedLevel = e->store().getInt(keys::ValuePlayLevel);
  out.maxLevel = e->store().getInt(keys::ValueMaxLevel);
  return out;
}

struct PlanCase {
  const char* name;
  TapPlan plan;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class FinishesWithAnyTiming : public ::testing::TestWithParam<PlanCase> {};

TEST_P(FinishesWithAnyTiming, ThroughTwoLevelsOntoTheNextAndIntoTheStopMarkerAtTheEnd) {
  const int count = levelCount();
  const int jumpsFrom = firstLevelWithAJump();
  ASSERT_GT(count, 10);
  // Seeds draw different jump variants (each a different length). The
  // starts spread over the curve: the first levels, the first jumps, the
  // first markers, the later chapters, and the last two levels.
  const std::vector<Start> starts = {{0, 1},  {jumpsFrom - 1, 2}, {jumpsFrom + 4, 3}, {17, 4}, {30, 5},
                                     {45, 6}, {count - 2, 7}};
  for (const Start start : starts) {
    SCOPED_TRACE("level index " + std::to_string(start.levelIndex) + ", seed " + std::to_string(start.seed));
    Played p = play(start, GetParam().plan);
    const bool last = start.levelIndex + 2 == count;
    EXPECT_EQ(p.storedLevel, start.levelIndex + 2)
        << "both finishes move the level on; the runner ended at " << p.result.last.x << ", " << p.result.last.y;
    if (last) {
      ASSERT_TRUE(p.result.runnerGone) << "the runner never reached the stop marker";
      ASSERT_TRUE(p.stopFound);
      EXPECT_LT(distance(p.result.last, p.stop), 1.0f) << "ended at " << p.result.last.x << ", " << p.result.last.y;
    } else {
      EXPECT_FALSE(p.result.runnerGone) << "died at " << p.result.last.x << ", " << p.result.last.y;
      EXPECT_EQ(p.maxLevel, start.levelIndex + 3) << "the runner never reached the next level's start block";
    }
    EXPECT_GT(p.result.turnTaps, 5);
    if (start.levelIndex + 2 >= jumpsFrom) {
      EXPECT_GT(p.result.jumpTaps, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Timings, FinishesWithAnyTiming,
                         ::testing::Values(PlanCase{"Early", {Timing::Early, Timing::Early, true}},
                                           PlanCase{"Middle", {Timing::Middle, Timing::Middle, true}},
                                           PlanCase{"Late", {Timing::Late, Timing::Late, true}},
                                           // A late turn keeps the runner on its lane and so on the
                                           // markers that slow it down: the slowest jumps.
                                           PlanCase{"LateTurnsEarlyJumps", {Timing::Late, Timing::Early, true}},
                                           PlanCase{"EarlyTurnsLateJumps", {Timing::Early, Timing::Late, true}}),
                         [](const ::testing::TestParamInfo<PlanCase>& param) { return std::string(param.param.name); });

// The way a person plays: from level 1 on, every level running into the
// next, at the pace each finish leaves, to the stop marker after the last;
// and every diamond banked on the way.
TEST(LevelPlaythrough, FromLevelOneToTheStopMarkerInOneRun) {
#if defined(TAPWAY_SANITIZED)
  // Half a million frames: about 2 s optimised, minutes under the
  // sanitizers on a loaded machine. The two-level runs above cover the same
  // code paths there.
  GTEST_SKIP() << "the optimised build plays all 145 levels in one run";
#endif
  const int count = levelCount();
  int diamonds = 0;
  {
    auto e = test::makeContentEngine();
    for (Object* root : test::buildAllLevels(*e))
      diamonds += static_cast<int>(root->findChild(n::kChildDiamond)->childCount());
  }
  auto e = test::makeContentEngine(11);
  ASSERT_TRUE(test::enterLevel(*e, 1));
  // Turns late in their windows, close to the arrows' centres, as a player
  // who goes for every diamond turns: a turn in the middle of a window
  // leaves the runner far enough off the new lane to pass by the diamonds
  // set off its centre.
  const PlayResult r = test::playGame(*e, {Timing::Late, Timing::Middle, true}, 145 * 90.0);
  EXPECT_TRUE(r.runnerGone);
  EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), count) << "ended at " << r.last.x << ", " << r.last.y;
  Object* stop = e->scene().findWithTag(n::kTagStop);
  ASSERT_NE(stop, nullptr);
  EXPECT_LT(distance(r.last, stop->position()), 1.0f);
  EXPECT_EQ(e->store().getInt(keys::DiamondTotal), diamonds);
}

// Where the runner ends when it is not steered past a level 1 hazard: the
// first object named "Dead" after the first path piece that `after` picks.
struct DeathCase {
  const char* name;
  int level;
  TapPlan plan;
  std::function<bool(const Object&)> after;
};

TEST(LevelPlaythrough, UnsteeredRunnerDiesAtTheHazardInItsWay) {
  const std::vector<DeathCase> cases = {
      {"no taps: the wall past the first corner",
       1,
       {Timing::Middle, Timing::Middle, false, false},
       [](const Object& o) { return o.tag() == n::kTagLevelUp; }},
      {"no jumps: the first pit",
       firstLevelWithAJump(),
       {Timing::Middle, Timing::Middle, false, true},
       [](const Object& o) { return o.tag() == n::kTagJump; }},
  };
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = test::makeContentEngine();
    ASSERT_TRUE(test::enterLevel(*e, c.level));
    PlayResult r = test::playGame(*e, c.plan, 60);
    ASSERT_TRUE(r.runnerGone);
    EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), c.level - 1);
    Object* path = e->scene().findPathAny("/" + n::levelString(c.level) + "/Path");
    ASSERT_NE(path, nullptr);
    const Object* hazard = nullptr;
    bool armed = false;
    for (const Object* o : path->children()) {
      armed = armed || c.after(*o);
      if (armed && o->name() == n::kObjDead) {
        hazard = o;
        break;
      }
    }
    ASSERT_NE(hazard, nullptr);
    EXPECT_LT(distance(r.last, hazard->position()), 1.0f)
        << "died at " << r.last.x << ", " << r.last.y << ", not at " << hazard->path();
  }
}

}  // namespace
}  // namespace tapway
