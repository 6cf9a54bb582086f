// The pause screen on the real game scene and a real data folder: what
// pauses play (focus loss, the back key) and what does not (the panels and
// the menus that hold time or stand outside play), game time standing still
// while real time runs the 3-2-1 count, and the screen's ways on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/PauseMenu.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

const std::string kCard = "/PauseCanvas/PausePanel/Card/";

class PauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.reset();  // one store on the folder at a time
    // The help panel was seen on an earlier launch.
    e = test::gameSceneOn(data.path(), [](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  }
  void openGame() {
    e->loadSceneNow(std::string(names::kSceneGame));
    test::frames(*e, 1);
  }

  PauseMenu& pause() { return *PauseMenu::_instance; }
  eng::Vec3 runnerAt() { return PlayerController::_instance->object().position(); }
  void backKey() {
    e->input().keyDown("Escape");
    test::frames(*e, 1);
    e->input().keyUp("Escape");
  }
  std::string count() { return test::object(*e, "/PauseCanvas/Countdown/Count").getComponent<eng::Text>()->text(); }

  test::TempDir data{"tapway-pause"};
  std::unique_ptr<eng::Engine> e;
};

TEST_F(PauseTest, FocusLossHoldsGameTimeAndResumeCountsThreeRealSecondsToTheScalePlayHad) {
  ASSERT_TRUE(test::enterLevel(*e, 1));
  test::seconds(*e, 0.3);
  e->time().timeScale = 0.75f;  // a scale of its own, to be given back as it was
  e->store().setInt(keys::HelpPanel, 1);
  PauseMenu::onFocusLost();
  test::frames(*e, 1);
  ASSERT_TRUE(pause().isPaused);
  EXPECT_EQ(e->time().timeScale, 0);
  EXPECT_EQ(e->store().pendingChanges(), 0u) << "the store is saved at pause";
  EXPECT_TRUE(test::object(*e, "/PauseCanvas/PausePanel").activeInHierarchy());

  const eng::Vec3 at = runnerAt();
  const double gameTime = e->time().time;
  test::frames(*e, 120);
  PauseMenu::onFocusLost();  // a second loss changes nothing
  test::frames(*e, 1);
  EXPECT_EQ(e->time().time, gameTime);
  EXPECT_EQ(runnerAt().y, at.y);
  EXPECT_EQ(runnerAt().x, at.x);

  ASSERT_TRUE(test::press(*e, kCard + "Resume"));
  EXPECT_FALSE(test::object(*e, "/PauseCanvas/PausePanel").activeInHierarchy());
  EXPECT_EQ(count(), "3");
  test::frames(*e, 60);
  EXPECT_EQ(count(), "2");
  test::frames(*e, 60);
  EXPECT_EQ(count(), "1");
  test::frames(*e, 55);
  EXPECT_EQ(e->time().timeScale, 0) << "still counting after 2.95 s";
  EXPECT_EQ(e->time().time, gameTime);
  test::frames(*e, 8);
  EXPECT_FALSE(pause().holdsTime());
  EXPECT_EQ(e->time().timeScale, 0.75f);
  EXPECT_FALSE(test::object(*e, "/PauseCanvas/Countdown").activeInHierarchy());
  test::frames(*e, 30);
  EXPECT_GT(e->time().time, gameTime);
  EXPECT_NE(runnerAt().y, at.y) << "the runner runs on";
}

TEST_F(PauseTest, ALossOfFocusDuringTheCountPausesAgainAndKeepsTheScaleOfPlay) {
  ASSERT_TRUE(test::enterLevel(*e, 1));
  PauseMenu::onFocusLost();
  test::frames(*e, 1);
  pause().Resume();
  test::frames(*e, 30);
  PauseMenu::onFocusLost();
  test::frames(*e, 1);
  EXPECT_TRUE(pause().isPaused);
  EXPECT_FALSE(pause().isCountingDown);
  pause().Resume();
  test::frames(*e, 200);
  EXPECT_EQ(e->time().timeScale, 1);
}

// Where a pause would stop something that is not play, or stop it twice.
TEST_F(PauseTest, NothingPausesOverThePanelsOrTheMenus) {
  struct Case {
    const char* what;
    std::function<void()> reach;
  };
  const Case cases[] = {
      {"the level map", [] {}},
      {"the game-over panel",
       [&] {
         ASSERT_TRUE(test::enterLevel(*e, 1));
         ASSERT_TRUE(test::runUntilDead(*e));
         test::seconds(*e, 0.6);
         ASSERT_TRUE(UIManager::_instance->GameOverShownPanel->activeInHierarchy());
       }},
      {"the help panel",
       [&] {
         e->store().setInt(keys::HelpPanel, 0);
         openGame();
         test::enterLevel(*e, 1, /*dismissHelp=*/false);
         for (int f = 0; f < 60 && e->time().timeScale != 0; ++f) test::frames(*e, 1);
         ASSERT_TRUE(LevelManager::_instance->HelpPanel->activeInHierarchy());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.reach();
    const float scale = e->time().timeScale;
    PauseMenu::onFocusLost();
    test::frames(*e, 1);
    EXPECT_FALSE(pause().isPaused);
    EXPECT_FALSE(test::object(*e, "/PauseCanvas/PauseButton").activeInHierarchy());
    EXPECT_EQ(e->time().timeScale, scale);
  }
}

TEST_F(PauseTest, TheBackKeyInPlayPausesAndThePauseScreenLeadsToTheTitle) {
  ASSERT_TRUE(test::enterLevel(*e, 1));
  EXPECT_TRUE(test::object(*e, "/PauseCanvas/PauseButton").activeInHierarchy());
  backKey();
  test::frames(*e, 1);
  ASSERT_EQ(e->scene().name(), names::kSceneGame) << "the back key in play no longer leaves the game";
  ASSERT_TRUE(pause().isPaused);
  backKey();  // on the pause screen it resumes
  EXPECT_TRUE(pause().isCountingDown);
  backKey();  // and during the count it pauses again
  ASSERT_TRUE(pause().isPaused);
  ASSERT_TRUE(test::press(*e, kCard + "Menu"));
  EXPECT_EQ(e->scene().name(), names::kSceneMenu);
  EXPECT_EQ(e->time().timeScale, 1);
}

TEST_F(PauseTest, RestartAndMapLeaveThePausedAttemptAsThePanelButtonsDo) {
  ASSERT_TRUE(test::enterLevel(*e, 1));
  test::seconds(*e, 1.0);
  const eng::Vec3 start = runnerAt();
  backKey();
  ASSERT_TRUE(test::press(*e, kCard + "Restart"));
  EXPECT_EQ(e->time().timeScale, 1);
  test::seconds(*e, 1.2);
  ASSERT_NE(PlayerController::_instance.get(), nullptr) << "a new runner at the start";
  EXPECT_EQ(e->scene().findAllWithTag(names::kTagPlayer).size(), 1u) << "the paused runner is gone";
  EXPECT_LT(runnerAt().y, start.y);

  backKey();
  ASSERT_TRUE(test::press(*e, kCard + "Map"));
  test::frames(*e, 2);
  EXPECT_EQ(PlayerController::_instance.get(), nullptr);
  EXPECT_TRUE(LevelManager::_instance->Canvas2->activeInHierarchy());
  EXPECT_FALSE(LevelManager::_instance->Canvas1->activeInHierarchy());
  EXPECT_EQ(e->time().timeScale, 1);
  // Back on the map the back key means the title again.
  backKey();
  test::frames(*e, 1);
  EXPECT_EQ(e->scene().name(), names::kSceneMenu);
}

}  // namespace
}  // namespace tapway
