// Playing the real Game scene from start to stop marker with a bot that taps
// as a person would, at the earliest, a middle and the latest moment the
// runner allows. Every timing has to finish both levels (each corner's arrow
// bar and each jump's length are sized for it), with every jump variant; not
// tapping, or not jumping, has to kill the runner where the level says.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/ContentWorld.h"
#include "support/GameFlow.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/store/Store.h"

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

struct Played {
  PlayResult result;
  int storedLevel = 0;
  Vec3 stop;
  bool stopFound = false;
};

Played play(const Start& start, TapPlan plan) {
  auto e = test::makeContentEngine(start.seed);
  Played out;
  if (!test::enterLevel(*e, start.levelIndex + 1)) return out;
  // The stop marker ends level 2; it is there from the moment level 2 is built.
  out.result = test::playGame(*e, plan);
  if (Object* stop = e->scene().findWithTag(n::kTagStop)) {
    out.stop = stop->position();
    out.stopFound = true;
  }
  out.storedLevel = e->store().getInt(keys::ValuePlayLevel);
  return out;
}

struct PlanCase {
  const char* name;
  TapPlan plan;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class FinishesWithAnyTiming : public ::testing::TestWithParam<PlanCase> {};

TEST_P(FinishesWithAnyTiming, FromLevelOneThroughLevelTwoToTheStopMarker) {
  // Seeds draw different jump variants (each a different length).
  for (const Start start : {Start{0, 1}, Start{0, 2}, Start{0, 3}, Start{1, 4}, Start{1, 5}}) {
    SCOPED_TRACE("level index " + std::to_string(start.levelIndex) + ", seed " + std::to_string(start.seed));
    Played p = play(start, GetParam().plan);
    ASSERT_TRUE(p.result.runnerGone) << "the runner never reached the stop marker";
    EXPECT_EQ(p.storedLevel, 2) << "both finishes move the level on; the runner died at " << p.result.last.x
                                << ", " << p.result.last.y;
    ASSERT_TRUE(p.stopFound);
    EXPECT_LT(distance(p.result.last, p.stop), 1.0f)
        << "ended at " << p.result.last.x << ", " << p.result.last.y;
    EXPECT_GT(p.result.turnTaps, 10);
    EXPECT_GT(p.result.jumpTaps, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Timings, FinishesWithAnyTiming,
    ::testing::Values(PlanCase{"Early", {Timing::Early, Timing::Early, true}},
                      PlanCase{"Middle", {Timing::Middle, Timing::Middle, true}},
                      PlanCase{"Late", {Timing::Late, Timing::Late, true}},
                      // A late turn keeps the runner on its lane and so on the
                      // markers that slow it down: the slowest jumps.
                      PlanCase{"LateTurnsEarlyJumps", {Timing::Late, Timing::Early, true}},
                      PlanCase{"EarlyTurnsLateJumps", {Timing::Early, Timing::Late, true}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// Where the runner ends when it is not steered past a level 1 hazard: the
// first object named "Dead" after the first path piece that `after` picks.
struct DeathCase {
  const char* name;
  TapPlan plan;
  std::function<bool(const Object&)> after;
};

TEST(LevelPlaythrough, UnsteeredRunnerDiesAtTheHazardInItsWay) {
  const std::vector<DeathCase> cases = {
      {"no taps: the wall past the first corner", {Timing::Middle, Timing::Middle, false, false},
       [](const Object& o) { return o.tag() == n::kTagLevelUp; }},
      {"no jumps: the first pit", {Timing::Middle, Timing::Middle, false, true},
       [](const Object& o) { return o.tag() == n::kTagJump; }},
  };
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = test::makeContentEngine();
    ASSERT_TRUE(test::enterLevel(*e, 1));
    PlayResult r = test::playGame(*e, c.plan, 60);
    ASSERT_TRUE(r.runnerGone);
    EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), 0);
    Object* path = e->scene().findPathAny("/Level1/Path");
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
