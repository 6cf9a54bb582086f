// The runner's contact rules: hazards, diamonds, the start block and the
// finish of a level, the stop marker, colour markers and what leaving a
// block does. One test runs the runner into things through the physics
// engine's own trigger events; the rest hand the rule the other collider.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "core/Prefs.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "player/PlayWorld.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"
#include "services/SoundManager.h"

namespace {

namespace keys = tapway::keys;
using tapway::PlayerController;
using tapway::test::PlayWorld;
using ::testing::HasSubstr;

std::string lastClip(const eng::AudioSource& s) { return s.lastPlay() ? s.lastPlay()->clip : "<none>"; }

// A level as the level data builds it: root / Blocks / piece, and the root's
// "Diamond" container holding `diamonds` diamonds.
struct Level {
  eng::Object* root;
  eng::Object* piece;
};
// The start and finish rules get only the piece's collider and take the level from the root above
// it, so the nesting and the root's name matter. The default position is well away from a runner
// spawned at the origin, so physics does not touch the piece by itself and a test can hand over
// its collider exactly when it wants to.
Level level(PlayWorld& w, const std::string& rootName, const std::string& pieceName, const std::string& pieceTag,
            int diamonds, eng::Vec3 at = {5, 5, 0}) {
  eng::Scene& s = w.engine->scene();
  eng::Object* root = s.createObject(rootName);
  root->setTag("Level");
  eng::Object* blocks = s.createObject("Blocks", root);
  eng::Object* container = s.createObject("Diamond", root);
  // These are bare named objects without colliders: the runner cannot collect them, they are only
  // there to be counted.
  for (int i = 0; i < diamonds; ++i) s.createObject("Diamond", container);
  eng::Object& piece = w.block(pieceName, pieceTag, "", at, 0, {1, 1}, true, blocks);
  return {root, &piece};
}

// The runner starts at the origin heading up, so the order of the blocks along y is the order of
// the events: arrow at 1, diamond at 2, hazard at 3.
TEST(RunnerContactPipeline, RunsThroughAnArrowAndADiamondIntoAHazard) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  eng::Object& arrow = w.block("Arrow", "Up", "Number", {0, 1.0f, 0});
  eng::Object& diamond = w.block("Diamond", "Untagged", "Diamond", {0, 2.0f, 0}, 0, {0.3f, 0.3f});
  // A solid collider still raises a trigger event here, because the runner's own box is a trigger
  // while it is on the ground.
  eng::Object& hazard = w.block("Dead", "Untagged", "Hazard", {0, 3.0f, 0}, 0, {1, 0.2f}, /*trigger=*/false);
  // The reference turns false once the object is destroyed. After that r dangles, so the checks
  // below use the world and the static _instance instead.
  eng::ObjectRef runner(&r.object());

  // At 60 frames a second this allows 2 s, and the loop ends early when the runner dies.
  for (int i = 0; i < 120 && runner; ++i) w.frame();
  ASSERT_FALSE(runner) << "the hazard should have killed the runner";
  EXPECT_FALSE(PlayerController::_instance);
  EXPECT_FALSE(arrow.activeSelf()) << "passed blocks are hidden";
  EXPECT_FALSE(diamond.activeSelf());
  EXPECT_TRUE(hazard.activeSelf());
  // One diamond eaten out of a count of 0, since no start block was crossed to count the level's
  // diamonds.
  EXPECT_EQ(w.diamondLabel(), "1/0");
  // The death zeroes the score but leaves its label.
  EXPECT_EQ(w.score->_score, 0);
  EXPECT_EQ(w.scoreLabel(), "10");
  std::vector<std::string> played;
  for (const auto& p : w.engine->audio().history()) played.push_back(p.clip);
  // Exactly two plays, diamond then death, so running through the arrow without a tap is silent.
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0], "Sounds/diamond");
  EXPECT_THAT(played[1], HasSubstr("Sounds/dead"));
}

// The counterpart of the run into a hazard above: the same kind of block in the runner's path must
// not kill it while it is in the air.
TEST(RunnerContactPipeline, AJumpCarriesTheRunnerOverAHazard) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  w.block("Pad", "Untagged", "Jump", {0, 0.6f, 0});
  w.tap();
  // The physics step in the first frame fires the jump and the animator enters the flying state;
  // the runner's look-ahead sees that state's tag one frame later.
  w.frames(2);
  ASSERT_EQ(r.Anim->currentState().tag, "Fly" + std::to_string(r._randomFly));
  const float y = r.object().position().y;
  // A thin hazard the runner crosses well inside the 0.5 s jump.
  w.block("Dead", "Untagged", "Hazard", {0, y + 0.5f, 0}, 0, {1, 0.1f}, /*trigger=*/false);
  eng::ObjectRef runner(&r.object());
  // 45 frames are 0.75 s, longer than the 0.5 s jump, so the runner is back in "Run" by the end.
  w.frames(45);
  // This has to stay an ASSERT: if the runner had died, the lines below would read a destroyed
  // object through r.
  ASSERT_TRUE(runner);
  // The runner's box reaches 0.2 below its centre, and the hazard's top edge is at y + 0.5 + 0.05
  // = y + 0.55. The check therefore compares the runner's lower edge with the hazard's upper one.
  EXPECT_GT(r.object().position().y - 0.2f, y + 0.55f) << "the runner is past the hazard";
  EXPECT_EQ(r.Anim->currentState().name, "Run");
}

// Both rounds use a piece named "Start", so the result also shows that the tag and not the name
// makes a start block.
TEST(RunnerContact, TagsAreCaseSensitive) {
  for (const char* tag : {"levelup", "LevelUp"}) {
    SCOPED_TRACE(tag);
    PlayWorld w;
    w.engine->store().setInt(keys::ValueMaxLevel, 1);
    w.engine->store().setInt(keys::ValuePlayLevel, 4);
    // The runner spawns on the start block; the first physics step touches it.
    level(w, "Level5", "Start", tag, 3, {0, 0, 0});
    PlayerController& r = w.spawnRunner();
    // This goes through real physics: the block lies at the origin under the spawned runner, and
    // three frames leave time for a step to report the contact.
    w.frames(3);
    const bool matches = std::string(tag) == "LevelUp";
    EXPECT_EQ(w.engine->store().getInt(keys::ValueMaxLevel), matches ? 5 : 1);
    EXPECT_EQ(r.CountItems, matches ? 3 : 0);
  }
}

// The flags and values the death should reset are first set to something else, so a reset that is
// dropped shows up as a failed check.
TEST(RunnerContact, DeathClearsTheAttemptAndRemovesTheRunner) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  w.frames(5);
  w.score->AddScore(50);
  r.CountItemsEated = 4;
  r.IsLeft = r.IsRight = true;
  w.rig->isZoomin = w.rig->isZoomOut = w.rig->rayShoot = w.rig->rayShootNguoc = true;
  w.rig->state = 2;
  w.colour->SnailColor = w.colour->zoomIn = true;
  const eng::Vec3 at = r.object().position();
  eng::Object& hazard = w.block("Dead", "Untagged", "Hazard", {9, 9, 0}, 0, {1, 1}, false);

  // Removal waits for the next frame, so r can still be read in the checks that follow. They must
  // stay ahead of the w.frame() call below.
  r.onTriggerEnter(w.colliderOf(hazard));
  EXPECT_FALSE(w.colour->SnailColor || w.colour->zoomIn);
  EXPECT_EQ(w.score->_score, 0);
  EXPECT_EQ(w.scoreLabel(), "50");
  // The place of death is kept in posSaveLevel, taken from the runner's position before it is
  // removed.
  EXPECT_EQ(r.posSaveLevel, at);
  EXPECT_TRUE(r._rb->isKinematic());
  EXPECT_EQ(r.CountItemsEated, 0);
  EXPECT_FALSE(w.rig->isZoomin || w.rig->isZoomOut || w.rig->rayShoot || w.rig->rayShootNguoc);
  EXPECT_EQ(w.rig->state, 0);
  EXPECT_FALSE(r.IsUp || r.IsLeft || r.IsRight);
  ASSERT_TRUE(w.effects->lastPlay());
  EXPECT_FLOAT_EQ(w.effects->lastPlay()->volume, 1.0f);
  EXPECT_THAT(w.effects->lastPlay()->clip, HasSubstr("Sounds/dead"));

  eng::ObjectRef runner(&r.object());
  w.frame();
  EXPECT_FALSE(runner);
}

TEST(RunnerContact, DeathSoundIsDrawnFromEveryClip) {
  std::set<std::string> heard;
  // A world draws the same clip each time for the same seed, so variety comes from changing the
  // seed. The loop stops once three different clips were heard; 40 seeds is only the upper bound.
  for (std::uint64_t seed = 1; seed <= 40 && heard.size() < 3; ++seed) {
    PlayWorld w(seed);
    PlayerController& r = w.spawnRunner();
    r.onTriggerEnter(w.colliderOf(w.block("Dead", "Untagged", "Hazard", {9, 9, 0}, 0, {1, 1}, false)));
    heard.insert(lastClip(*w.effects));
  }
  EXPECT_EQ(heard, (std::set<std::string>{"Sounds/dead0", "Sounds/dead1", "Sounds/dead2"}));
}

TEST(RunnerContact, FirstDeathOnAFreshInstallWritesFirst) {
  struct Case {
    const char* name;
    bool hasFirst;
    // Used only when hasFirst is true; the 0 in the fresh install case is never stored.
    int first;
    int expected;
  };
  for (const Case& c : {Case{"fresh install", false, 0, 0}, Case{"after the level map", true, 10, 10}}) {
    SCOPED_TRACE(c.name);
    PlayWorld w;
    if (c.hasFirst) w.engine->store().setInt(keys::First, c.first);
    PlayerController& r = w.spawnRunner();
    r.onTriggerEnter(w.colliderOf(w.block("Dead", "Untagged", "Hazard", {9, 9, 0}, 0, {1, 1}, false)));
    EXPECT_TRUE(w.engine->store().hasKey(keys::First));
    // The fallback of -1 keeps a missing key from passing for the stored 0 that a fresh install
    // expects. With 10 already stored, the death must leave it alone.
    EXPECT_EQ(w.engine->store().getInt(keys::First, -1), c.expected);
  }
}

TEST(RunnerContact, DiamondIsCountedScoredAndHidden) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  r.CountItems = 12;
  r.CountItemsEated = 2;
  // Leaves a tap sound at volume 0.7 on the effects source, so the volume check at the end proves
  // that the diamond sets its own volume of 1.
  w.sound->TouchClick(0.7f);
  eng::Object& diamond = w.block("Diamond", "Untagged", "Diamond", {9, 9, 0});
  r.onTriggerEnter(w.colliderOf(diamond));
  EXPECT_EQ(r.CountItemsEated, 3);
  EXPECT_EQ(w.diamondLabel(), "3/12");
  EXPECT_EQ(w.scoreLabel(), "10");
  EXPECT_FALSE(diamond.activeSelf());
  // The diamond cuts the tap sound.
  ASSERT_TRUE(w.effects->lastPlay());
  EXPECT_EQ(w.effects->lastPlay()->clip, "Sounds/diamond");
  EXPECT_FLOAT_EQ(w.effects->lastPlay()->volume, 1.0f);
}

// The block has the finish's name but the "Hard" tag. The tag has to win and end the handling
// there, otherwise the name would start the centring glide.
TEST(RunnerContact, HardObjectsVanishAndStopTheDispatch) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  eng::Object& hard = w.block("VeDich", "Hard", "", {9, 9, 0});
  r.onTriggerEnter(w.colliderOf(hard));
  EXPECT_FALSE(hard.activeSelf());
  EXPECT_FALSE(r.isMoveCenter) << "a Hard object named like the finish is not a finish";
}

TEST(RunnerContact, StartBlockRaisesTheLevelAndCountsItsDiamonds) {
  PlayWorld w;
  eng::Store& store = w.engine->store();
  store.setInt(keys::ValueMaxLevel, 2);
  store.setInt(keys::ItemsCountLevel(4), 3);
  PlayerController& r = w.spawnRunner();
  // The index counts from 0, so index 4 belongs to the root named "Level5".
  r.ValuePlayLevel = 4;
  r.CountItems = 9;
  Level l = level(w, "Level5", "Start", "LevelUp", 5);
  w.camera->object().setEulerAngles({0, 0, 30});
  // Together with the tilted camera this gives the start block a turn to undo. The frame after it
  // lets the animator actually enter "Rotation", so the reset is tested from a running turn.
  w.rigAnim->setBool("Right", true);
  w.frame();
  ASSERT_EQ(w.rigAnim->currentState().name, "Rotation");

  r.onTriggerEnter(w.colliderOf(*l.piece));
  EXPECT_EQ(store.getInt(keys::ValueMaxLevel), 5);
  EXPECT_EQ(store.pendingChanges(), 0u) << "the raised level is saved at once";
  // The best of level number 4 over the count the runner held before.
  EXPECT_EQ(w.diamondLabel(), "3/9");
  EXPECT_EQ(r.CountItems, 5);
  EXPECT_EQ(w.camera->object().rotation(), eng::Quat::identity());
  EXPECT_FALSE(w.rigAnim->getBool("Right"));

  // A level below the highest reached leaves it.
  store.setInt(keys::ValueMaxLevel, 8);
  // The same Level5 block again, now with 8 stored: the highest level is only ever raised here, so
  // 5 must not overwrite it.
  r.onTriggerEnter(w.colliderOf(*l.piece));
  EXPECT_EQ(store.getInt(keys::ValueMaxLevel), 8);
}

TEST(RunnerContact, StartBlockWithoutADiamondContainerFailsNamingTheRoot) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  Level l = level(w, "Level5", "Start", "LevelUp", 0);
  // Only the name changes, the container is still there. The lookup goes by name, and the error
  // must give both the root's path and the name it looked for.
  l.root->findChild("Diamond")->setName("Gems");
  try {
    r.onTriggerEnter(w.colliderOf(*l.piece));
    FAIL() << "expected an error";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("/Level5"));
    EXPECT_THAT(e.what(), HasSubstr("\"Diamond\""));
  }
}

// Stored integers are 32 bits wide. In the second case 2147483640 + 12 would be 5 past the
// maximum, so the total has to stop at 2147483647 instead of wrapping to a negative number.
TEST(RunnerFinish, BankStopsAtTheLimitsOfAStoredInteger) {
  struct Case {
    const char* name;
    int total;  // stored before the finish
    // The lowest integer is the hard case: subtracting it from 12 to get the improvement would
    // overflow. Taken as no best at all, it gives 10 + 12 = 22.
    int best;   // stored best of the level (-1: none)
    int eaten;
    int expected;
  };
  const std::vector<Case> cases = {
      {"a total at the maximum stays there", 2147483647, -1, 12, 2147483647},
      {"a total just below it stops at it", 2147483640, -1, 12, 2147483647},
      {"a negative total counts as none", -5, -1, 7, 7},
      {"a damaged best below zero counts as none", 10, -2147483647 - 1, 12, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayWorld w;
    eng::Store& store = w.engine->store();
    store.setInt(keys::ValueMaxLevel, 1);
    store.setInt(keys::DiamondTotal, c.total);
    // Here -1 means that the key is not written, so it cannot be used to test a stored best of -1.
    if (c.best != -1) store.setInt(keys::ItemsCountLevel(1), c.best);
    PlayerController& r = w.spawnRunner();
    Level l = level(w, "Level1", "VeDich", "Untagged", 12);
    r.ValuePlayLevel = 0;
    r.CountItems = 12;
    r.CountItemsEated = c.eaten;
    r.onTriggerEnter(w.colliderOf(*l.piece));
    EXPECT_EQ(store.getInt(keys::DiamondTotal), c.expected);
  }
}

// The total grows only by what a run adds to the level's best: 7 gives 7, then 10 adds 3, 12 adds
// 2 and 5 adds nothing. A poorer run later also leaves "True" in place. One world serves the four
// runs, because each builds on what the last one stored.
TEST(RunnerFinish, BanksTheBestRunOfTheLevel) {
  struct Run {
    int eaten;
    const char* allCollected;
    int best;
    int total;
  };
  // Level 1 holds 12 diamonds.
  const std::vector<Run> runs = {{7, "False", 7, 7}, {10, "False", 10, 10}, {12, "True", 12, 12}, {5, "True", 12, 12}};
  PlayWorld w;
  eng::Store& store = w.engine->store();
  store.setInt(keys::ValueMaxLevel, 1);
  PlayerController& r = w.spawnRunner();
  Level l = level(w, "Level1", "Start", "LevelUp", 12);
  // The finish hangs under the same root as the start block, which is how both contacts lead to
  // Level1.
  eng::Object& finish = w.block("VeDich", "Untagged", "", {5, 7, 0}, 0, {1, 1}, true, l.root->findChild("Blocks"));
  for (const Run& run : runs) {
    SCOPED_TRACE("run with " + std::to_string(run.eaten));
    // Each finish moves the index on to 1, so it is put back to replay the same level.
    r.ValuePlayLevel = 0;
    r.onTriggerEnter(w.colliderOf(*l.piece));  // the start block counts the 12
    r.CountItemsEated = run.eaten;
    r.onTriggerEnter(w.colliderOf(finish));
    EXPECT_EQ(store.getString(keys::ItemsLevel(1)), run.allCollected);
    EXPECT_EQ(store.getInt(keys::ItemsCountLevel(1)), run.best);
    EXPECT_EQ(store.getInt(keys::DiamondTotal), run.total);
    // The level counts as done the moment it is saved, so the bank is
    // saved with it: a kill right after the finish loses nothing.
    EXPECT_EQ(store.pendingChanges(), 0u);
    store.save();
    EXPECT_EQ(r.ValuePlayLevel, 1);
    EXPECT_EQ(store.getInt(keys::ValuePlayLevel), 1);
    EXPECT_EQ(r.CountItemsEated, 0);
  }
}

// With no best stored for the level the whole run counts as new: 30 + 8 = 38.
TEST(RunnerFinish, FirstFinishWithEveryDiamond) {
  PlayWorld w;
  eng::Store& store = w.engine->store();
  store.setInt(keys::DiamondTotal, 30);
  PlayerController& r = w.spawnRunner();
  // The start block counts the level's 8 diamonds; all 8 are taken.
  Level l = level(w, "Level3", "Start", "LevelUp", 8);
  eng::Object& finish = w.block("VeDich", "Untagged", "", {5, 7, 0}, 0, {1, 1}, true, l.root->findChild("Blocks"));
  r.ValuePlayLevel = 2;
  r.onTriggerEnter(w.colliderOf(*l.piece));
  ASSERT_EQ(r.CountItems, 8);
  r.CountItemsEated = 8;
  r.onTriggerEnter(w.colliderOf(finish));
  EXPECT_EQ(store.getString(keys::ItemsLevel(3)), "True");
  EXPECT_EQ(store.getInt(keys::ItemsCountLevel(3)), 8);
  EXPECT_EQ(store.getInt(keys::DiamondTotal), 38);
}

// The level keys the store holds, "key=value;" in key order.
std::string levelKeys(const eng::Store& s) {
  std::string out;
  for (const auto& [k, v] : s.entries()) {
    // Other keys are left out, so a setting that the runner happens to store elsewhere does not
    // break the text comparison.
    if (!k.starts_with("Items") && !k.starts_with("Value") && k != keys::DiamondTotal) continue;
    out += k + "=";
    if (const auto* i = std::get_if<std::int32_t>(&v)) out += std::to_string(*i);
    if (const auto* t = std::get_if<std::string>(&v)) out += *t;
    out += ";";
  }
  return out;
}

// The level's number comes from the root's name and not from the index held. The extreme indexes
// make sure that a stale value is neither trusted nor pushed past the integer range by adding one.
TEST(RunnerFinish, CreditsTheLevelItRanOnOnceWhateverIndexItHeld) {
  struct Case {
    const char* name;
    const char* level;  // the level root's name
    int index;          // the runner's level index before the start block
    const char* after;  // the level keys after the start block, the finish and the finish met again
  };
  // The total is 8 and not 16 although the finish is met twice.
  const char* level3 = "DiamondTotal=8;ItemsCountLevel3=8;ItemsLevel3=True;ValueMaxLevel=3;ValuePlayLevel=3;";
  const char* none = "DiamondTotal=0;ValueMaxLevel=1;ValuePlayLevel=0;";
  // Level146 comes with its matching index 145, so it is the level's number that gets it turned
  // down and not a mismatch between the two.
  const std::vector<Case> cases = {
      {"the index of the level", "Level3", 2, level3},      {"an index left from another level", "Level3", 7, level3},
      {"the largest index", "Level3", 2147483647, level3},  {"the smallest index", "Level3", -2147483647 - 1, level3},
      {"a level past the last one", "Level146", 145, none}, {"a root that is no level", "Bonus", 2, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayWorld w;
    eng::Store& store = w.engine->store();
    store.setInt(keys::ValueMaxLevel, 1);
    // The zeros are written out because levelKeys() lists only keys that exist, and the "none"
    // text expects them.
    store.setInt(keys::ValuePlayLevel, 0);
    store.setInt(keys::DiamondTotal, 0);
    // Saving here empties the list of pending changes, so the later check for 0 speaks only of
    // what the start block and the finish wrote.
    store.save();
    PlayerController& r = w.spawnRunner();
    r.ValuePlayLevel = c.index;
    Level l = level(w, c.level, "Start", "LevelUp", 8);
    eng::Object& finish = w.block("VeDich", "Untagged", "", {5, 7, 0}, 0, {1, 1}, true, l.root->findChild("Blocks"));
    r.onTriggerEnter(w.colliderOf(*l.piece));
    r.CountItemsEated = 8;
    r.onTriggerEnter(w.colliderOf(finish));
    EXPECT_EQ(store.pendingChanges(), 0u) << "the finish is saved whole";
    r.onTriggerEnter(w.colliderOf(finish));
    EXPECT_EQ(levelKeys(store), c.after);
  }
}

TEST(RunnerFinish, SlowsDownZoomsOutAndGlides) {
  // A snail still in its scheme at the finish ignores the slow-down entry,
  // which comes before the snail scheme is cleared.
  for (bool snail : {false, true}) {
    SCOPED_TRACE(snail ? "snail scheme" : "normal scheme");
    PlayWorld w;
    PlayerController& r = w.spawnRunner();
    Level l = level(w, "Level1", "VeDich", "Untagged", 0);
    w.colour->mauTimSpeed = true;
    w.colour->SnailColor = snail;
    w.rig->rayShoot = w.rig->rayShootNguoc = w.rig->isZoomin = true;
    w.rig->state = 3;
    // Both animators get a speed other than 1, so the checks show that the finish brings each back
    // to normal.
    w.rigAnim->setSpeed(0.5f);
    r.Anim->setBool("Change", true);
    r.Anim->setSpeed(1.4f);
    w.rigAnim->setBool("Left", true);
    w.frame();
    ASSERT_EQ(w.rigAnim->currentState().name, "Left");

    r.onTriggerEnter(w.colliderOf(*l.piece));
    // Only the normal scheme gets the slow-down flag; the snail case must leave it false even
    // though its scheme is gone by the time the finish is handled.
    EXPECT_EQ(w.colour->GiamToc, !snail);
    EXPECT_FALSE(w.colour->mauTimSpeed || w.colour->SnailColor);
    EXPECT_TRUE(w.rig->isZoomOut);
    EXPECT_FALSE(w.rig->isZoomin || w.rig->rayShoot || w.rig->rayShootNguoc);
    EXPECT_EQ(w.rig->state, 0);
    EXPECT_FLOAT_EQ(w.rigAnim->speed(), 1);
    EXPECT_FALSE(r.Anim->getBool("Change"));
    EXPECT_FLOAT_EQ(r.Anim->speed(), 1);
    EXPECT_FALSE(w.rigAnim->getBool("Left"));
    EXPECT_TRUE(r.isMoveCenter);
    // The glide steers towards this collider, so it must be the finish piece and no longer the
    // runner's own box, which it holds after the start.
    EXPECT_EQ(r._boxMoveMid.get(), &w.colliderOf(*l.piece));
  }
}

// The finished level is number 2, index 1. It is compared with the highest level reached: equal
// plays the fanfare on the runner's own source, lower plays the level sound on the shared effects
// source, and above it neither is heard.
TEST(RunnerFinish, FanfareOrLevelSoundByHighestLevelReached) {
  struct Case {
    const char* name;
    int maxLevel;  // the level finished is number 2
    bool fanfare;
    bool levelUp;
  };
  for (const Case& c : {Case{"highest reached", 2, true, false}, Case{"replayed lower level", 5, false, true},
                        Case{"beyond the highest", 1, false, false}}) {
    SCOPED_TRACE(c.name);
    PlayWorld w;
    w.engine->store().setInt(keys::ValueMaxLevel, c.maxLevel);
    PlayerController& r = w.spawnRunner();
    r.ValuePlayLevel = 1;
    Level l = level(w, "Level2", "VeDich", "Untagged", 0);
    r.onTriggerEnter(w.colliderOf(*l.piece));
    // Comparing two truth values checks both directions: the clip is heard where it is due and not
    // heard in the other cases.
    EXPECT_EQ(lastClip(*r._audioSource) == "Sounds/finishWin", c.fanfare);
    EXPECT_EQ(lastClip(*w.effects) == "Sounds/levelUp", c.levelUp);
    if (c.levelUp) {
      EXPECT_FLOAT_EQ(w.effects->lastPlay()->volume, 1.0f);
    }
  }
}

TEST(RunnerContact, StopMarkerEndsTheRun) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  // A speed other than the expected 2.6, so the change made by the marker is visible.
  r.SpeedUp = 3.1f;
  r.onTriggerEnter(w.colliderOf(w.block("Stop", "Stop", "", {9, 9, 0})));
  EXPECT_FLOAT_EQ(r.SpeedUp, 2.6f);
  eng::ObjectRef runner(&r.object());
  w.frame();
  EXPECT_FALSE(runner);
}

// Scheme colours are told apart by their red channel: entry i is i / 10.
float schemeRed(const PlayWorld& w) { return w.camera->backgroundColor().r; }

TEST(RunnerColourMarker, NormalModeArmsTheRotationAMomentLater) {
  struct Case {
    const char* tag;
    int state;
    // Entry 7 is checked through the slow-down flag instead of the colour, and entry 4 is left out
    // of the speed check below.
    int entry;
  };
  const std::vector<Case> cases = {{"Green", 3, 0},    {"Orange", 2, 1}, {"Pink", 1, 7}, {"Violet", 1, 4},
                                   {"BlueBlur", 2, 5}, {"CamSam", 1, 2}, {"Blue", 2, 6}, {"PinkBlur", 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    PlayWorld w;
    PlayerController& r = w.spawnRunner();
    // Index 3 is the first one where "Blue" also arms a rotation; in the three levels before it
    // only the colour changes.
    r.ValuePlayLevel = 3;
    const float speed = r.SpeedUp;
    eng::Object& marker = w.block("Marker", c.tag, "", {9, 9, 0});
    r.onTriggerEnter(w.colliderOf(marker));
    EXPECT_EQ(w.rig->state, 0) << "not before 0.01 s";
    // One frame is about 0.017 s, just enough for the 0.01 s delay to run out.
    w.frame();
    EXPECT_EQ(w.rig->state, c.state);
    if (c.entry == 7) {
      EXPECT_TRUE(w.colour->GiamToc);
    } else {
      EXPECT_NEAR(schemeRed(w), c.entry / 10.0f, 1e-6);
    }
    if (c.entry != 4) {
      EXPECT_FLOAT_EQ(r.SpeedUp, speed);
    }
    // Unlike diamonds and "Hard" objects, a colour marker stays visible after contact.
    EXPECT_TRUE(marker.activeSelf());
  }
}

TEST(RunnerColourMarker, TheDelayedSwitchEndsWithTheRunner) {
  // A hazard or the stop marker right behind a colour marker, in the same
  // frame: the runner is removed before its 0.01 s are up, and the switch,
  // a task of the runner's, ends with it.
  for (const char* end : {"Dead", "Stop"}) {
    SCOPED_TRACE(end);
    PlayWorld w;
    PlayerController& r = w.spawnRunner();
    r.onTriggerEnter(w.colliderOf(w.block("Marker", "Orange", "", {9, 9, 0})));
    eng::Object& next = std::string(end) == "Dead" ? w.block("Dead", "Untagged", "Hazard", {9, 9, 0}, 0, {1, 1}, false)
                                                   : w.block("Stop", "Stop", "", {9, 9, 0});
    r.onTriggerEnter(w.colliderOf(next));
    eng::ObjectRef runner(&r.object());
    // A frame of 0.001 s removes the runner while 0.009 s of the delay are still left. A normal
    // frame would let the delay run out in the same frame and prove nothing.
    w.frame(0.001);
    ASSERT_FALSE(runner);
    EXPECT_EQ(w.rig->state, 0);
    const float red = schemeRed(w);
    // This frame takes the time past 0.01 s, when a switch that had outlived the runner would
    // fire.
    w.frame();
    EXPECT_EQ(w.rig->state, 0);
    EXPECT_EQ(schemeRed(w), red);
  }
}

// The states are not the same as in normal mode: "BlueBlur" gives 1 here instead of 2, and
// "PinkBlur" 2 instead of 1, so the two tables cannot be merged.
TEST(RunnerColourMarker, SnailModeArmsAtOnceAndSwitchesToTheSnailScheme) {
  struct Case {
    const char* tag;
    int state;
  };
  const std::vector<Case> cases = {{"Green", 3},    {"Orange", 2}, {"Pink", 1}, {"Violet", 1},
                                   {"BlueBlur", 1}, {"CamSam", 1}, {"Blue", 2}, {"PinkBlur", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    PlayWorld w;
    PlayerController& r = w.spawnRunner();
    r.ValuePlayLevel = 3;
    // CheckColor false is what selects snail mode; a spawned runner starts with it true.
    r.CheckColor = false;
    r.onTriggerEnter(w.colliderOf(w.block("Marker", c.tag, "", {9, 9, 0})));
    // No frame has run since the contact, which is what shows that snail mode does not wait.
    EXPECT_EQ(w.rig->state, c.state);
    EXPECT_FLOAT_EQ(r.SpeedUp, 2.6f);
    EXPECT_TRUE(w.colour->SnailColor);
    // Red 0.8 is entry 8, the snail scheme, whatever the marker's own colour.
    EXPECT_NEAR(schemeRed(w), 0.8f, 1e-6);
  }
}

TEST(RunnerColourMarker, BlueOnlyRecoloursInTheFirstThreeLevels) {
  for (int levelIndex : {0, 1, 2}) {
    for (bool normalMode : {true, false}) {
      SCOPED_TRACE("level index " + std::to_string(levelIndex) + (normalMode ? " normal" : " snail"));
      PlayWorld w;
      PlayerController& r = w.spawnRunner();
      r.ValuePlayLevel = levelIndex;
      r.CheckColor = normalMode;
      const float speed = r.SpeedUp;
      r.onTriggerEnter(w.colliderOf(w.block("Marker", "Blue", "", {9, 9, 0})));
      // Two frames go well past the 0.01 s delay, so a state of 0 means that no rotation was
      // armed, not that it is still to come.
      w.frames(2);
      EXPECT_NEAR(schemeRed(w), 0.6f, 1e-6);
      EXPECT_EQ(w.rig->state, 0);
      EXPECT_FLOAT_EQ(r.SpeedUp, speed);
      EXPECT_FALSE(w.colour->SnailColor);
    }
  }
}

TEST(RunnerExit, LeavingTheFinishDropsTheLevelThreeSecondsLater) {
  PlayWorld w;
  PlayerController& r = w.spawnRunner();
  Level l = level(w, "Level1", "VeDich", "Untagged", 0);
  w.colour->GiamToc = w.colour->zoomIn = true;
  w.rig->isZoomOut = true;
  r.isMoveCenter = true;
  r.onTriggerExit(w.colliderOf(*l.piece));
  EXPECT_FALSE(w.colour->GiamToc || w.colour->zoomIn || w.rig->isZoomOut || r.isMoveCenter);
  // Taken before the wait, because l.root itself dangles once the level is dropped.
  eng::ObjectRef root(l.root);
  w.frames(170);  // 2.83 s
  EXPECT_TRUE(root);
  // 170 + 12 frames are 3.03 s, just past the three seconds.
  w.frames(12);
  EXPECT_FALSE(root);
}

// Hiding a block and clearing the zoom-out are separate rules: "LevelUp" stays visible but ends
// the zoom-out, "Green" does neither, and lower-case "right" matches nothing.
TEST(RunnerExit, LeavingBlocks) {
  struct Case {
    const char* tag;
    bool hidden;
    bool zoomOutCleared;
  };
  const std::vector<Case> cases = {{"Right", true, false}, {"Left", true, false},    {"Up", true, false},
                                   {"Jump", true, false},  {"LevelUp", false, true}, {"Green", false, false},
                                   {"right", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    PlayWorld w;
    PlayerController& r = w.spawnRunner();
    w.rig->isZoomOut = true;
    eng::Object& b = w.block("Block", c.tag, "", {9, 9, 0});
    r.onTriggerExit(w.colliderOf(b));
    EXPECT_EQ(b.activeSelf(), !c.hidden);
    EXPECT_EQ(w.rig->isZoomOut, !c.zoomOutCleared);
  }
}

TEST(RunnerTemplate, ShortClipListsAreReportedAndTheRunnerStillJumpsAndDies) {
  PlayWorld w;
  eng::Json t = eng::Json::parse(PlayWorld::runnerTemplate());
  for (auto& c : t["components"])
    if (c["type"] == "PlayerController") {
      // Two clips where four are needed: variant n plays clip n - 1, so variants 3 and 4 have
      // none.
      c["jump"] = eng::Json::array({"Sounds/jump0", "Sounds/jump1"});
      c["DeadSound"] = eng::Json::array();
    }
  std::vector<std::string> errors;
  // The sink holds a reference to the local errors list, so it must be taken off again before the
  // test ends. It is removed right after the spawn, so only errors from setting up the runner are
  // counted.
  base::log::setSink([&](base::LogLevel l, std::string_view line) {
    if (l == base::LogLevel::Error) errors.emplace_back(line);
  });
  PlayerController& r = w.spawnRunner({}, t.dump());
  base::log::setSink({});
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], HasSubstr("/Runner(Clone): PlayerController.jump: needs 4 clips"));
  EXPECT_THAT(errors[1], HasSubstr("/Runner(Clone): PlayerController.DeadSound"));

  // Sets up the jump by hand instead of tapping a pad, because a tap would draw the variant at
  // random.
  r._randomFly = 4;
  r.IsJump = true;
  const auto plays = w.effects->playCount();
  w.frame(0.02);  // one physics step
  EXPECT_FALSE(r.IsJump);
  EXPECT_EQ(w.effects->playCount(), plays) << "no clip for variant 4";
  // Only the sound is skipped: the animation for variant 4 starts as usual.
  EXPECT_EQ(r.Anim->currentState().tag, "Fly4");

  eng::ObjectRef runner(&r.object());
  // The death clip list is empty here, yet the runner must still be removed.
  r.onTriggerEnter(w.colliderOf(w.block("Dead", "Untagged", "Hazard", {9, 9, 0}, 0, {1, 1}, false)));
  w.frame();
  EXPECT_FALSE(runner);
}

}  // namespace
