// The progress flag on the real game scene: where a restart places it, that
// only the first restart after a touch places one, the touch itself, and
// what the level map keeps of it.
#include <gtest/gtest.h>

#include <string>

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "core/VectorCodec.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;
using eng::Object;

// Dies, then plays again; true when a new runner stands at the start.
bool dieAndPlayAgain(eng::Engine& e) {
  if (!test::runUntilDead(e)) return false;
  test::seconds(e, 1.05);
  UIManager::_instance->PlayerAgain();
  test::seconds(e, 1.0);
  return static_cast<bool>(PlayerController::_instance);
}

std::size_t flags(eng::Engine& e) { return e.scene().findAllWithTag(n::kTagFlag).size(); }

TEST(ProgressFlag, FreshInstallFirstRestartPlacesTheFlagAtTheLastPointTouched) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  EXPECT_EQ(flags(*e), 0u) << "no flag at a first level start";
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::runUntilDead(*e));
  EXPECT_EQ(e->store().getInt(keys::First, -1), 0);
  const eng::Vec3 point = ui.posSaveDiamond;
  EXPECT_NE(point.y, 0) << "the runner touched blocks on its way";
  const eng::Vec3 stored = readVector3(e->store(), keys::PosFlag);
  EXPECT_EQ(stored.y, point.y);
  test::seconds(*e, 1.05);
  ui.PlayerAgain();
  test::seconds(*e, 1.0);
  ASSERT_EQ(flags(*e), 1u);
  Object* flag = e->scene().findWithTag(n::kTagFlag);
  EXPECT_EQ(flag->position().x, point.x);
  EXPECT_EQ(flag->position().y, point.y);
  // The runner restarts at the start block, not at the flag.
  Object* start = e->scene().findWithTag(n::kTagLevelUp);
  EXPECT_LT(PlayerController::_instance->object().position().y, start->position().y);
}

TEST(ProgressFlag, LaterDeathsBeforeTheFlagIsReachedLeaveTheOneFlag) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  ASSERT_TRUE(dieAndPlayAgain(*e));
  ASSERT_EQ(flags(*e), 1u);
  UIManager& ui = *UIManager::_instance;
  EXPECT_EQ(ui.CountFlag, 1);
  // The flag marks a point the next runner passes on its way to the same
  // saw; moved out of its way, it is not reached before the next death.
  e->scene().findWithTag(n::kTagFlag)->setPosition({50, 50, 0});
  ASSERT_TRUE(dieAndPlayAgain(*e));
  EXPECT_EQ(flags(*e), 1u);
  EXPECT_EQ(ui.CountFlag, 2);
  EXPECT_FALSE(ui.isInstancePosFlag);
}

TEST(ProgressFlag, TouchingTheFlagRingsRemovesItAndRecordsAgain) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  UIManager& ui = *UIManager::_instance;
  // A flag right in the runner's way.
  const eng::Vec3 ahead = PlayerController::_instance->object().position() + eng::Vec3{0, 1, 0};
  e->scene().instantiate(*ui.FlagDead, ahead, eng::Quat::identity());
  ui.isCheckGetPositionFlag = false;
  ui.CountFlag = 3;
  e->audio().clearHistory();
  test::seconds(*e, 1.0);
  EXPECT_EQ(flags(*e), 0u);
  EXPECT_TRUE(ui.isCheckGetPositionFlag);
  EXPECT_TRUE(ui.isInstancePosFlag);
  EXPECT_EQ(ui.CountFlag, 0);
  EXPECT_TRUE(LevelManager::_instance->Saving);
  EXPECT_EQ(e->store().getInt(keys::CheckFlag), 1);
  bool rang = false;
  for (const auto& s : e->audio().history()) rang = rang || s.clip == "Sounds/flagRing";
  EXPECT_TRUE(rang);
}

TEST(ProgressFlag, TheMapRemovesTheFlagAndTheNextLevelStartShowsTheSavedOne) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  ASSERT_TRUE(dieAndPlayAgain(*e));
  ASSERT_EQ(flags(*e), 1u);
  const eng::Vec3 saved = readVector3(e->store(), keys::PosFlag);
  // The map is reached from the game-over panel: the runner dies first (the
  // flag out of its way, so that it is still there).
  e->scene().findWithTag(n::kTagFlag)->setPosition({50, 50, 0});
  ASSERT_TRUE(test::runUntilDead(*e));
  LevelManager::_instance->LoadMapLevel();
  test::frames(*e, 1);
  EXPECT_EQ(flags(*e), 0u);
  EXPECT_EQ(UIManager::_instance->CountFlag, 0);
  ASSERT_TRUE(test::enterLevel(*e, 1));
  ASSERT_EQ(flags(*e), 1u) << "\"CheckFlag\" is 1 from the map on";
  EXPECT_EQ(e->scene().findWithTag(n::kTagFlag)->position().y, saved.y);
}

}  // namespace
}  // namespace tapway
