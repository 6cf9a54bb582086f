// One attempt on the real game scene: the game-over panel after a death,
// play again, the runner chosen for a spawn, and the look over the map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/ChangeColorCamera.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;
using eng::Object;

std::unique_ptr<eng::Engine> inLevel1() {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  EXPECT_TRUE(test::enterLevel(*e, 1));
  return e;
}

TEST(GameOver, PanelOpensAFifthOfASecondAfterDeathAndPlayAgainWaitsASecond) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::runUntilDead(*e));
  EXPECT_FALSE(ui.GameOverShownPanel->activeSelf());
  EXPECT_NE(e->scene().find("XDead(Clone)"), nullptr) << "the death marker is placed where the runner died";
  test::seconds(*e, 0.38);
  EXPECT_FALSE(ui.GameOverShownPanel->activeSelf());
  test::seconds(*e, 0.04);
  EXPECT_TRUE(ui.GameOverShownPanel->activeSelf());
  EXPECT_EQ(ui.CountBigBannerShow, 1);
  EXPECT_FALSE(ui.resetBt->interactable());
  EXPECT_TRUE(ui.ZoomBT->interactable());
  test::seconds(*e, 0.6);
  EXPECT_TRUE(ui.resetBt->interactable());
}

TEST(GameOver, PlayAgainRebuildsTheLevelAndPutsANewRunnerOnItsStart) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.05);
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
  EXPECT_TRUE(ui.loading->activeSelf());
  EXPECT_EQ(PlayerController::_instance.get(), nullptr);
  test::seconds(*e, 0.9);
  EXPECT_EQ(PlayerController::_instance.get(), nullptr) << "the restart comes 0.95 s after the press";
  test::seconds(*e, 0.1);
  PlayerController* runner = PlayerController::_instance.get();
  ASSERT_NE(runner, nullptr);
  EXPECT_FALSE(ui.loading->activeSelf());
  EXPECT_TRUE(runner->isClick);
  Object* start = e->scene().findWithTag(n::kTagLevelUp);
  ASSERT_NE(start, nullptr) << "the level was built again";
  EXPECT_NEAR(runner->object().position().y, start->getComponent<eng::Collider2D>()->bounds().center.y - 0.5f, 0.2f);
  EXPECT_EQ(e->scene().findAllWithTag(n::kTagLevel).size(), 1u) << "the old level went, one new one stands";
  test::seconds(*e, 0.6);
  EXPECT_FALSE(ui.GameOverShownPanel->activeSelf());
}

TEST(GameOver, EverySecondPanelResetsTheAdvertisementCountOnPlayAgain) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  std::vector<int> after;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ASSERT_TRUE(test::runUntilDead(*e)) << attempt;
    test::seconds(*e, 1.05);
    ui.PlayerAgain();
    after.push_back(ui.CountBigBannerShow);
    test::seconds(*e, 1.0);
    ASSERT_NE(PlayerController::_instance.get(), nullptr);
  }
  EXPECT_EQ(after, (std::vector<int>{1, 0, 1, 0}));
  // The way back to the map starts the count again.
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 0.5);
  LevelManager::_instance->LoadMapLevel();
  EXPECT_EQ(ui.CountBigBannerShow, 0);
}

TEST(GameOver, ZoomTogglePressedTwiceReturnsExactlyToThePanel) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 0.5);
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  ui.ZoomMapGameOver();
  EXPECT_TRUE(ui.isSHOW);
  EXPECT_TRUE(colour.isZoomOut);
  for (auto& b : ui.buttonArray) EXPECT_FALSE(b->activeSelf());
  test::seconds(*e, 0.12);
  EXPECT_FALSE(ui.ScoreIMAGE->activeSelf());
  ui.ZoomMapGameOver();
  EXPECT_FALSE(ui.isSHOW);
  EXPECT_TRUE(colour.isZoomIn);
  EXPECT_FALSE(colour.isZoomOut);
  for (auto& b : ui.buttonArray) EXPECT_TRUE(b->activeSelf());
  EXPECT_FALSE(ui.ScoreIMAGE->activeSelf()) << "the score image comes back 0.1 s later";
  test::seconds(*e, 0.12);
  EXPECT_TRUE(ui.ScoreIMAGE->activeSelf());
}

// How many runners one spawn makes for a stored choice and level index.
TEST(Spawn, TheFirstLevelAlwaysPlaysCharacterZeroAndNoChoiceStillGivesARunner) {
  struct Case {
    const char* name;
    int check, playIndex;
    int runners;
  };
  const std::vector<Case> cases = {
      {"first level, nothing chosen", 0, 0, 1},
      {"first level, one chosen", 1, 0, 1},
      {"later level, one chosen", 1, 3, 1},
      // Nothing was ever chosen: the scene's runner plays rather than none.
      {"later level, nothing chosen", 0, 3, 1},
      // A damaged index reads as the nearest level's: the first, whose
      // runner is character 0, never no runner at all.
      {"a level index below zero", 1, -1, 1},
      {"the smallest level index", 0, -2147483647 - 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = test::gameScene();
    e->store().setInt(keys::Check, c.check);
    e->store().setInt(keys::Choosed(0), 1);
    e->store().setInt(keys::ValuePlayLevel, c.playIndex);
    UIManager& ui = *UIManager::_instance;
    ui.pos = {0, -50, 0};
    ui.RandomOrNoRandom();
    int runners = 0;
    for (Object* o : e->scene().findAllWithTag(n::kTagPlayer)) {
      ++runners;
      EXPECT_EQ(o->name().find("(Clone)"), std::string::npos) << o->name();
      EXPECT_EQ(o->position().y, -50);
    }
    EXPECT_EQ(runners, c.runners);
  }
}

}  // namespace
}  // namespace tapway
