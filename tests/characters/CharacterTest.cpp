// The in-level swap on the real game and its content: level 2 played by the
// bot from its start, past its finish and the "UnLock" tile beyond it.
#include <gtest/gtest.h>

#include <cmath>

#include "characters/CharacterManager.h"
#include "content/ContentWorld.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/store/Store.h"
#include "levels/GameManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;

TEST(CharacterSwap, Level2sUnlockTileSwapsInCharacter1OnceRightAfterItsAnnouncement) {
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::ValueMaxLevel, 1);
  });
  ASSERT_TRUE(test::enterLevel(*e, 2));
  const eng::ObjectRef first(&PlayerController::_instance->object());
  ASSERT_EQ(first->name(), "0");
  eng::Store& store = e->store();

  // To the next level's start block.
  test::PlayResult run = test::playGame(*e, {}, 150, [](eng::Engine& g) {
    return g.store().getInt(keys::ValueMaxLevel) >= 3 || !PlayerController::_instance;
  });
  ASSERT_FALSE(run.runnerGone) << "at " << run.last.x << ", " << run.last.y;
  ASSERT_TRUE(PlayerController::_instance);
  EXPECT_FALSE(first) << "the runner that left the UnLock tile is gone";
  EXPECT_EQ(PlayerController::_instance->object().name(), "1(Clone)");
  EXPECT_EQ(store.getInt(keys::Unlocked(0)), 1);
  EXPECT_EQ(store.getInt(keys::Choosed(1)), 1) << "announced at the finish";
  EXPECT_EQ(store.getInt(keys::Check), 2);
  const eng::Object* tile = e->scene().findWithTag(n::kTagUnLock);
  ASSERT_NE(tile, nullptr);
  const eng::Vec3 at = GameManager::_instance->posNew;
  EXPECT_LT(std::hypot(at.x - tile->position().x, at.y - tile->position().y), 1.0f)
      << "cloned where the runner left the tile";

  // The new character plays level 3 through; nothing is announced again.
  run = test::playGame(*e, {}, 150, [](eng::Engine& g) {
    return g.store().getInt(keys::ValueMaxLevel) >= 4 || !PlayerController::_instance;
  });
  ASSERT_FALSE(run.runnerGone) << "at " << run.last.x << ", " << run.last.y;
  EXPECT_EQ(PlayerController::_instance->object().name(), "1(Clone)");
  EXPECT_EQ(store.getInt(keys::Check), 2);
  EXPECT_EQ(store.getString(keys::ItemsLevel(3)), kItemsLevelTrue);
}

}  // namespace
}  // namespace tapway
