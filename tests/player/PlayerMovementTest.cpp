// The runner's look-ahead, tap rules, physics-step motion and the centring
// glide, driven through a headless engine with real blocks ahead of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "core/Prefs.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/store/Store.h"
#include "player/PlayWorld.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"
#include "services/SoundManager.h"

namespace {

using tapway::PlayerController;
using tapway::test::PlayWorld;
using Direct = PlayerController::Direct;
using ::testing::HasSubstr;

// A block 0.6 ahead of the runner's centre: inside its 0.8 ahead cast and
// clear of its 0.4 box.
eng::Vec3 ahead(const PlayerController& r) { return r.object().position() + eng::Vec3{0, 0.6f, 0}; }

std::string lastEffect(const PlayWorld& w) { return w.effects->lastPlay() ? w.effects->lastPlay()->clip : "<none>"; }
float lastEffectVolume(const PlayWorld& w) { return w.effects->lastPlay() ? w.effects->lastPlay()->volume : -1; }

// The first seed whose first draw in [1, 5) is `variant`.
std::uint64_t seedDrawing(int variant) {
  for (std::uint64_t s = 1;; ++s) {
    eng::Random r(s);
    if (r.range(1, 5) == variant) return s;
  }
}

TEST(RunnerStart, FirstActivationTakesItsOwnPartsAndTheStoredLevel) {
  struct Case {
    const char* name;
    bool helpDismissed;
    bool clickSetBySpawner;
    bool isClick;
  };
  for (const Case& c : {Case{"help panel still due", false, false, false}, Case{"help dismissed", true, false, true},
                        Case{"set before activation", false, true, true}}) {
    SCOPED_TRACE(c.name);
    PlayWorld w;
    w.engine->store().setInt(tapway::keys::ValuePlayLevel, 6);
    if (c.helpDismissed) w.engine->store().setInt(tapway::keys::HelpPanel, 1);
    PlayerController& r = w.cloneRunner();
    EXPECT_EQ(r.ClickAddScore, 40);
    EXPECT_EQ(r._alpha, (eng::Color{0, 0, 0, 0}));
    EXPECT_EQ(PlayerController::_instance.get(), &r);
    if (c.clickSetBySpawner) r.isClick = true;
    w.frame();
    EXPECT_TRUE(r.CheckColor);
    EXPECT_EQ(r.isClick, c.isClick);
    EXPECT_EQ(r.ValuePlayLevel, 6);
    EXPECT_EQ(r._audioSource.get(), r.object().getComponent<eng::AudioSource>());
    EXPECT_EQ(r._box.get(), r.object().getComponent<eng::Collider2D>());
    EXPECT_EQ(r._boxMoveMid.get(), r._box.get());
    EXPECT_EQ(r.Anim.get(), r.object().getComponent<eng::Animator>());
    EXPECT_TRUE(r.IsUp);
    EXPECT_EQ(w.follow->target.get(), &r.object());
  }
}

TEST(RunnerTap, OverNothingChangesNothing) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  w.tap();
  EXPECT_FALSE(r.MoveMent.has_value());
  EXPECT_EQ(w.scoreLabel(), "-");
  EXPECT_EQ(w.score->_score, 0);
  EXPECT_EQ(w.effects->playCount(), 0u);
  EXPECT_TRUE(r.IsUp);
  EXPECT_FALSE(r.IsLeft || r.IsRight || r.IsJump);
  EXPECT_EQ(r.ClickAddScore, 40);
}

TEST(RunnerTap, ArrowAngleGivesTheHeadingOnlyWhenExact) {
  struct Case {
    float z;
    bool isClick;
    bool up, left, right;
    Direct direct;  // JumpUp: as the physics step left it, no heading recorded
  };
  const std::vector<Case> cases = {
      {0, true, true, false, false, Direct::Up},
      {90, false, false, true, false, Direct::Left},
      {270, true, false, false, true, Direct::Right},
      {180, true, false, false, false, Direct::JumpUp},
      {89.999f, false, false, false, false, Direct::JumpUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("z " + std::to_string(c.z));
    PlayWorld w;
    PlayerController& r = w.spawnRunner();
    r.IsUp = false;  // as after a jump: no heading
    r.isClick = c.isClick;
    eng::Object& arrow = w.block("Arrow", "Untagged", "Number", ahead(r), c.z);
    auto* sprite = arrow.getComponent<eng::SpriteRenderer>();
    w.tap();

    ASSERT_TRUE(r.MoveMent && r.MoveMent->object() == &arrow);
    EXPECT_EQ(r.IsUp, c.up);
    EXPECT_EQ(r.IsLeft, c.left);
    EXPECT_EQ(r.IsRight, c.right);
    EXPECT_EQ(r._direct, c.direct);
    // Whatever the angle: the turn state, the score, the click, the hiding.
    EXPECT_EQ(r.Anim->currentState().name, "Turn");
    EXPECT_EQ(w.scoreLabel(), "40");
    EXPECT_EQ(lastEffect(w), "Sounds/touchClick");
    EXPECT_FLOAT_EQ(lastEffectVolume(w), 0.7f);
    EXPECT_EQ(sprite->color() == (eng::Color{0, 0, 0, 0}), c.isClick);
    EXPECT_EQ(sprite->sprite(), r.GreenArrow);  // highlighted while ahead
    EXPECT_TRUE(r._box->isTrigger());
    EXPECT_EQ(r.ClickAddScore, 40);
  }
}

// Along a lane of 1-unit tiles up to an arrow's bar (a cell of its own, as
// levels lay them): what the 0.8 ahead cast reports with the runner held at
// each point, and what a tap there does. The tile the runner is on is what
// lies ahead only when nothing lies beyond it on the cast, so a tap on a
// plain stretch stops the runner wherever on the tile it is, and the arrow
// is the one ahead from the tile before it to the end of its bar.
TEST(RunnerLookAhead, TheTileUnderTheRunnerCountsOnlyWithNothingBeyondIt) {
  struct Case {
    float y;
    const char* ahead;  // "" for nothing
  };
  const Case cases[] = {
      {0.56f, "Ground1"},  // both ends of the cast on tile 1
      {1.2f, "Ground2"},   // the next tile begins on the cast
      {1.6f, "Ground2"},   // both ends on tile 2
      {2.2f, "Arrow"},     // the arrow's bar begins on the cast, over tile 2
      {2.5f, "Arrow"},     // on the arrow's cell
      {2.95f, "Arrow"},    // on the bar itself
      {3.2f, ""},          // past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("runner at y " + std::to_string(c.y));
    PlayWorld w;
    for (int i = 0; i < 3; ++i)
      w.block("Ground" + std::to_string(i), "Untagged", "Ground", {0, float(i), 0}, 0, {1, 1});
    w.block("Arrow", "Untagged", "Number", {0, 3, 0}, 90, {0.2f, 1.6f});
    PlayerController& r = w.spawnRunner({0, c.y, 0});
    // Held where it is, heading up.
    r.IsUp = false;
    r._rb->setVelocity({0, 0});
    r.object().setPosition({0, c.y, 0});
    w.tap();
    const std::string seen = r.MoveMent && r.MoveMent->object() ? r.MoveMent->object()->name() : "";
    ASSERT_EQ(seen, c.ahead);
    const std::string_view what = c.ahead;
    EXPECT_EQ(r.IsLeft, what == "Arrow") << "only the arrow turns the runner";
    if (what.starts_with("Ground")) {
      EXPECT_EQ(r.ClickAddScore, 0) << "a tap on ground is a stop";
      EXPECT_FLOAT_EQ(lastEffectVolume(w), 0);
    }
    if (what.empty()) {
      EXPECT_EQ(w.effects->playCount(), 0u) << "a tap over nothing does nothing";
    }
  }
}

// A turn taken early or late leaves the runner off its new lane's centre,
// up to half a tile and more. Running up a lane of tiles toward a jump pad
// (1.6 wide) at each offset, right on the seam between the lane's tiles
// and the next column included, the pad is what lies ahead from the moment
// the cast reaches it until the runner is on it. The runner leans a little
// off its heading as it runs; its ahead cast does not lean into the lane's
// tiles beside it.
TEST(RunnerLookAhead, ThePadAheadIsSeenFromAnyOffsetOffTheLane) {
  const float offsets[] = {0, 0.3f, std::nextafter(0.5f, 0.0f), 0.5f, std::nextafter(0.5f, 1.0f), 0.7f};
  for (const float dx : offsets) {
    char trace[48];
    std::snprintf(trace, sizeof trace, "runner %.9g off the lane", dx);
    SCOPED_TRACE(trace);
    PlayWorld w;
    for (int i = 0; i < 2; ++i)
      w.block("Ground" + std::to_string(i), "Untagged", "Ground", {0, float(i), 0}, 0, {1, 1});
    w.block("Pad", "Untagged", "Jump", {0, 2, 0}, 0, {1.6f, 1});
    PlayerController& r = w.spawnRunner({dx, 0.2f, 0});
    int padFrames = 0;
    std::string last;
    for (int f = 0; f < 60 && r.object().position().y < 1.5f; ++f) {
      w.frame();
      const float y = r.object().position().y;
      last = (r.MoveMent && r.MoveMent->object() ? r.MoveMent->object()->name() : "nothing") + " at y " +
             std::to_string(y);
      if (y < 0.75f || y >= 1.5f) continue;
      ASSERT_TRUE(r.MoveMent && r.MoveMent->object() && r.MoveMent->object()->name() == "Pad") << last;
      ++padFrames;
    }
    EXPECT_GT(padFrames, 10) << "last seen: " << last;
  }
}

// A runner whose look-ahead starts exactly on the edge between the last
// tile and a jump pad stands in both: it is entering the pad, so a tap
// there jumps (on that one frame it used to see the tile and stop).
TEST(RunnerLookAhead, OnTheEdgeOfAPadThePadIsAhead) {
  PlayWorld w;
  for (int i = 0; i < 2; ++i)
    w.block("Ground" + std::to_string(i), "Untagged", "Ground", {0, float(i), 0}, 0, {1, 1});
  w.block("Pad", "Untagged", "Jump", {0, 2, 0}, 0, {1, 1});
  PlayerController& r = w.spawnRunner({0, 0.2f, 0});
  r.IsUp = false;
  r._rb->setVelocity({0, 0});
  // The cast's start on the edge at y 1.5, to the last bit.
  float y = 1.5f - (r.startTransform->position().y - r.object().position().y);
  for (int i = 0; i < 8 && r.startTransform->position().y != 1.5f; ++i) {
    y = std::nextafter(y, r.startTransform->position().y < 1.5f ? 2.0f : 1.0f);
    r.object().setPosition({0, y, 0});
  }
  r.object().setPosition({0, y, 0});
  ASSERT_EQ(r.startTransform->position().y, 1.5f) << "could not put the cast's start on the edge";
  w.tap();
  ASSERT_TRUE(r.MoveMent && r.MoveMent->object());
  EXPECT_EQ(r.MoveMent->object()->name(), "Pad");
  EXPECT_NE(r.ClickAddScore, 0) << "a tap here is no stop";
}

TEST(RunnerTap, IsNoMoveWhileTheGameStandsStill) {
  // Paused (or under the help panel): the block ahead stays an arrow not
  // taken, and the tap is not kept for later either.
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  w.block("Arrow", "Untagged", "Number", ahead(r), 90);
  const std::string score = w.scoreLabel();
  w.engine->time().timeScale = 0;
  w.tap();
  EXPECT_FALSE(r.IsLeft);
  EXPECT_EQ(w.scoreLabel(), score) << "no points for it";
  w.engine->time().timeScale = 1;
  w.frame();
  EXPECT_FALSE(r.IsLeft);
}

TEST(RunnerTap, TurnStateBySpeed) {
  struct Case {
    float speed;
    bool slowAskedFor;
    const char* finalState;
  };
  // 3.7 in single precision passes both tests: the slow state is asked for
  // first and the fast one wins.
  const std::vector<Case> cases = {{3.69f, true, "Turn"}, {3.7f, true, "TurnFast"}, {3.71f, false, "TurnFast"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    {
      PlayWorld w;
      PlayerController& r = w.spawnRunner();
      r.SpeedUp = c.speed;
      w.block("Arrow", "Untagged", "Number", ahead(r), 0);
      w.tap();
      EXPECT_EQ(r.Anim->currentState().name, c.finalState);
    }
    // Whether the slow state was asked for shows when it does not exist.
    PlayWorld w;
    PlayerController& r = w.spawnRunner();
    r.SpeedUp = c.speed;
    r.animStateStr = "NoSuchTurn";
    w.block("Arrow", "Untagged", "Number", ahead(r), 0);
    std::vector<std::string> errors;
    base::log::setSink([&](base::LogLevel l, std::string_view line) {
      if (l == base::LogLevel::Error) errors.emplace_back(line);
    });
    w.tap();
    base::log::setSink({});
    EXPECT_EQ(!errors.empty(), c.slowAskedFor);
    if (!errors.empty()) {
      EXPECT_THAT(errors.front(), HasSubstr("NoSuchTurn"));
    }
  }
}

TEST(RunnerTap, JumpVariantPicksTriggerClipAndTag) {
  for (int variant = 1; variant <= 4; ++variant) {
    SCOPED_TRACE("variant " + std::to_string(variant));
    PlayWorld w;
    PlayerController& r = w.spawnRunner();
    // Before any jump the look-ahead waits for "Fly0", which no state has.
    EXPECT_TRUE(r._box->isTrigger());
    w.rig->rayShoot = w.rig->rayShootNguoc = true;
    eng::Object& pad = w.block("Pad", "Untagged", "Jump", ahead(r));
    w.engine->random().reseed(seedDrawing(variant));
    w.tap();

    EXPECT_EQ(r._randomFly, variant);
    EXPECT_TRUE(r.IsJump);
    EXPECT_FALSE(r.IsUp || r.IsLeft || r.IsRight);
    EXPECT_EQ(r._direct, Direct::JumpUp);
    EXPECT_FALSE(w.rig->rayShoot || w.rig->rayShootNguoc);
    EXPECT_EQ(pad.getComponent<eng::SpriteRenderer>()->color(), (eng::Color{255, 255, 255, 255}));

    // The next physics step fires it; the controller enters the variant's
    // state in the same frame, and the look-ahead sees its tag in the next.
    w.frames(2);
    EXPECT_FALSE(r.IsJump);
    const std::string tag = "Fly" + std::to_string(variant);
    EXPECT_EQ(r.Anim->currentState().tag, tag);
    EXPECT_EQ(lastEffect(w), "Sounds/jump" + std::to_string(variant - 1));
    EXPECT_FLOAT_EQ(lastEffectVolume(w), 1.0f);
    EXPECT_FALSE(r._box->isTrigger());

    // Back on the ground the collider is a trigger again.
    w.frames(40);
    EXPECT_EQ(r.Anim->currentState().name, "Run");
    EXPECT_TRUE(r._box->isTrigger());
  }
}

TEST(RunnerTap, JumpCastCollectsADiamondOnce) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  r.CountItems = 12;
  eng::Object& pad = w.block("Pad", "Untagged", "Jump", ahead(r));
  w.engine->random().reseed(seedDrawing(1));
  w.tap();
  w.frames(2);
  ASSERT_EQ(r.Anim->currentState().tag, "Fly1");
  pad.setActive(false);

  // In the air, ahead of the runner but not touching it.
  eng::Object& diamond = w.block("Diamond", "Untagged", "", ahead(r), 0, {0.2f, 0.2f});
  w.frame();
  EXPECT_FALSE(diamond.activeSelf());
  EXPECT_EQ(r.CountItemsEated, 1);
  EXPECT_EQ(w.scoreLabel(), "10");
  EXPECT_EQ(w.diamondLabel(), "1/12");
  EXPECT_EQ(lastEffect(w), "Sounds/diamond");

  // The runner flies on through where the diamond was.
  w.frames(30);
  EXPECT_GT(r.object().position().y, diamond.position().y);
  EXPECT_EQ(r.CountItemsEated, 1);
  EXPECT_EQ(w.score->_score, 10);
}

TEST(RunnerTap, GroundStopsAndTheNextTurnScoresNothing) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  w.rig->rayShoot = w.rig->rayShootNguoc = true;
  w.sound->DiamondSound();
  eng::Object* block = &w.block("Ground", "Untagged", "Ground", ahead(r));
  w.tap();
  EXPECT_FALSE(r.IsUp || r.IsLeft || r.IsRight);
  EXPECT_FALSE(w.rig->rayShoot || w.rig->rayShootNguoc);
  EXPECT_EQ(r.ClickAddScore, 0);
  // The click at volume 0 cuts the diamond sound.
  EXPECT_EQ(lastEffect(w), "Sounds/touchClick");
  EXPECT_FLOAT_EQ(lastEffectVolume(w), 0.0f);
  EXPECT_FLOAT_EQ(w.effects->volume(), 0.0f);
  EXPECT_EQ(w.scoreLabel(), "-");

  std::vector<std::string> labels;
  for (int i = 0; i < 2; ++i) {
    block->setActive(false);
    block = &w.block("Arrow", "Untagged", "Number", ahead(r), 0);
    w.tap();
    labels.push_back(w.scoreLabel());
    EXPECT_EQ(r.ClickAddScore, 40);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "40"}));
}

TEST(RunnerPhysicsStep, VelocityAndOrientationFollowTheHeading) {
  struct Case {
    const char* name;
    bool up, left, right;
    eng::Vec2 velocity;  // with SpeedUp 3
    eng::Quat built;     // as built, before the transform normalises it
  };
  const float dt = 0.02f;
  const float h = 0.70710678f;
  const eng::Vec2 preset{1.5f, -0.5f};
  const eng::Quat untouched = eng::Quat::fromAngleZ(33);
  const std::vector<Case> cases = {
      {"up", true, false, false, {0, 3}, {0, 0, dt, 1}},
      {"left", false, true, false, {-3, 0}, {0, 0, h + dt, h}},
      {"right", false, false, true, {3, 0}, {0, 0, -h + dt, h}},
      {"up then right", true, false, true, {3, 0}, {0, 0, -h + dt, h}},
      {"up then left", true, true, false, {-3, 0}, {0, 0, h + dt, h}},
      {"left then right", false, true, true, {3, 0}, {0, 0, -h + dt, h}},
      {"no heading", false, false, false, preset, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayWorld w;
    PlayerController& r = w.spawnRunner();  // no physics step yet
    r.SpeedUp = 3;
    r.IsUp = c.up;
    r.IsLeft = c.left;
    r.IsRight = c.right;
    r._rb->setVelocity(preset);
    r.object().setRotation(untouched);
    w.frame(0.02);  // exactly one physics step
    const eng::Vec2 v = r._rb->velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-5);
    EXPECT_NEAR(v.y, c.velocity.y, 1e-5);
    const eng::Quat expected = c.built.normalized();
    const eng::Quat q = r.object().rotation();
    EXPECT_NEAR(q.z, expected.z, 1e-5);
    EXPECT_NEAR(q.w, expected.w, 1e-5);
    // The jump half of the step records JumpUp whether a jump was pending.
    EXPECT_EQ(r._direct, Direct::JumpUp);
  }
}

TEST(RunnerGlide, StopsOnlyStrictlyInsideTheTolerance) {
  const float cx = 1.0f;
  struct Case {
    const char* name;
    float x;
    double frame;  // 0 s frames leave the runner where it is for the test
    bool stillGliding;
    float moved;  // along x
  };
  const float step = 0.7f / 60;
  const std::vector<Case> cases = {
      {"0.01 right", cx + 0.01f, 0, true, 0},
      {"0.01 left", cx - 0.01f, 0, true, 0},
      {"just inside right", std::nextafter(cx + 0.01f, cx), 0, false, 0},
      {"just inside left", std::nextafter(cx - 0.01f, cx), 0, false, 0},
      {"on the centre", cx, 0, false, 0},
      {"far left moves right", cx - 0.5f, tapway::test::kFrame, true, step},
      {"far right moves left", cx + 0.5f, tapway::test::kFrame, true, -step},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayWorld w;
    PlayerController& r = w.spawnRunner({c.x, 0, 0});
    r.IsUp = false;  // not turned, so its own x axis is the world's
    eng::Object& target = w.block("Target", "Untagged", "", {cx, 3, 0}, 0, {2, 2});
    r._boxMoveMid = &w.colliderOf(target);
    r.isMoveCenter = true;
    w.frame(c.frame);
    EXPECT_EQ(r.isMoveCenter, c.stillGliding);
    EXPECT_NEAR(r.object().position().x - c.x, c.moved, 1e-6);
  }
}

}  // namespace
