// The snail on the real game scene: a continue after a death puts it on the
// level's start block in snail mode, and at the finish it hands over to the
// picked character where it stopped.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/ContentWorld.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/store/Store.h"
#include "flow/UIManager.h"
#include "player/CharacterSnail.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

const std::string kSnailControl = "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot3/SnailUse";

// Level `level` entered with character 0 picked, the runner let die, and a
// snail spent on the panel: the snail stands on the start block.
std::unique_ptr<eng::Engine> snailOnLevel(int level) {
  auto e = test::gameScene([&](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::ValueMaxLevel, level);
    s.setInt(keys::Check, 1);
    s.setInt(keys::Choosed(0), 1);
    s.setInt(keys::Snail, 1);
  });
  EXPECT_TRUE(test::enterLevel(*e, level));
  EXPECT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.05);
  EXPECT_TRUE(test::press(*e, kSnailControl));
  test::frames(*e, 2);
  return e;
}

TEST(Snail, ItsFirstContactTheStartBlockPutsTheMarkersInSnailMode) {
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::Snail, 1);
  });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  ASSERT_TRUE(PlayerController::_instance->CheckColor) << "a normal runner on the same block keeps the normal mode";
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.05);
  ASSERT_TRUE(test::press(*e, kSnailControl));
  test::frames(*e, 2);
  PlayerController* snail = PlayerController::_instance.get();
  ASSERT_NE(snail, nullptr);
  EXPECT_EQ(snail->object().name(), "OcSen");
  EXPECT_NE(snail->getComponent<CharacterSnail>(), nullptr);
  EXPECT_FALSE(snail->CheckColor);
}

TEST(Snail, AtTheFinishThePickedCharacterTakesOverWhereTheSnailStopped) {
  auto e = snailOnLevel(2);
  PlayerController* snail = PlayerController::_instance.get();
  ASSERT_NE(snail, nullptr);
  ASSERT_EQ(snail->object().name(), "OcSen");
  const int before = e->store().getInt(keys::ValuePlayLevel);
  ASSERT_EQ(before, 1);
  // The snail misses one diamond (it is gone before the snail gets there),
  // so its run is no clean sweep.
  eng::Object& diamonds = test::object(*e, "/Level2/" + std::string(names::kChildDiamond));
  ASSERT_GT(diamonds.children().size(), 0u);
  e->scene().destroy(diamonds.child(0));
  // A stale template: only the pick can put character 0 back.
  UIManager::_instance->playerSpwan = e->resources().get<eng::ObjectDef>(std::string(names::kSnailTemplate));

  eng::Vec3 last;
  bool finished = false;
  test::playGame(*e, {}, 150, [&](eng::Engine&) {
    if (CharacterSnail::_instance) {
      last = CharacterSnail::_instance->object().position();
      return false;
    }
    finished = true;
    return true;
  });
  ASSERT_TRUE(finished) << "the snail did not reach the finish";
  // The frame the snail went in: the runner in its place is the live one.
  PlayerController* runner = PlayerController::_instance.get();
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->object().name(), "0");
  EXPECT_EQ(runner->getComponent<CharacterSnail>(), nullptr);
  EXPECT_NEAR(runner->object().position().x, last.x, 0.1f);
  EXPECT_NEAR(runner->object().position().y, last.y, 0.1f);
  EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), before) << "the snail's finish is taken back";
  // What the snail's own finish recorded of its run.
  const std::string badge = e->store().getString(keys::ItemsLevel(before + 1));
  ASSERT_EQ(badge, "False");
  const int banked = e->store().getInt(keys::ItemsCountLevel(before + 1));
  const int total = e->store().getInt(keys::DiamondTotal);
  // Standing on the finish, the new runner finishes the level itself.
  test::frames(*e, 2);
  EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), before + 1);
  // ...without a record of its own: it never crossed the start block, so
  // its empty count neither earns the clean-sweep badge nor banks anything.
  EXPECT_EQ(e->store().getString(keys::ItemsLevel(before + 1)), badge);
  EXPECT_EQ(e->store().getInt(keys::ItemsCountLevel(before + 1)), banked);
  EXPECT_EQ(e->store().getInt(keys::DiamondTotal), total);
  EXPECT_EQ(PlayerController::_instance.get(), runner);
}

}  // namespace
}  // namespace tapway
