// The whole flow as a player meets it, headless, on a real data folder:
// the title, the level menu of a first launch, a level started from its
// entry with the help panel, a death, play again, a finish, the way back
// to the map, and a second launch that finds everything where it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameTypes.h"
#include "app/autoplay/Autoplayer.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace n = names;

const char* kEntries = "/MapCanvas/MenuLevel/levelPanel/Content/Page0/Entries/";

std::unique_ptr<eng::Engine> launch(const std::filesystem::path& data) {
  eng::EngineOptions o;
  o.assets = test::assetsDir();
  o.dataDir = data;
  auto e = std::make_unique<eng::Engine>(o);
  registerGameTypes(e->types());
  e->loadSceneNow(std::string(n::kSceneMenu));
  test::frames(*e, 1);
  return e;
}

bool locked(eng::Engine& e, int level) {
  return test::object(e, kEntries + ("Entry" + std::to_string(level)) + "/KeyLevel").activeSelf();
}

bool badged(eng::Engine& e, int level) {
  return test::object(e, kEntries + ("Entry" + std::to_string(level)) + "/ButtonLevel/Key").activeSelf();
}

// From the title to the level menu.
void openTheMap(eng::Engine& e) {
  ASSERT_EQ(e.scene().name(), n::kSceneMenu);
  ASSERT_TRUE(test::press(e, "/Canvas/PlayButton"));
  test::frames(e, 2);
  ASSERT_EQ(e.scene().name(), n::kSceneGame);
}

TEST(Flow, FirstLaunchToAFinishAndBackAndASecondLaunchFindsItAll) {
  test::TempDir data("tapway-flow");
  int total = 0;
  {
    auto e = launch(data.path());
    openTheMap(*e);
    EXPECT_FALSE(locked(*e, 1));
    EXPECT_TRUE(locked(*e, 2)) << "only level 1 is open on a first launch";
    // A press on a locked entry lands on its lock and starts nothing.
    ASSERT_TRUE(test::press(*e, kEntries + std::string("Entry2/ButtonLevel")));
    test::seconds(*e, 0.2);
    EXPECT_EQ(PlayerController::_instance.get(), nullptr);

    ASSERT_TRUE(test::press(*e, kEntries + std::string("Entry1/ButtonLevel")));
    test::seconds(*e, 0.35);
    ASSERT_TRUE(test::press(*e, "/HelpCanvas/HelpPanel/Card/GotIt")) << "the help panel shows the first time";
    ASSERT_NE(PlayerController::_instance.get(), nullptr);

    // No taps: the first saw.
    ASSERT_TRUE(test::runUntilDead(*e, 30));
    test::seconds(*e, 1.05);
    ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
    test::seconds(*e, 1.0);
    ASSERT_NE(PlayerController::_instance.get(), nullptr);

    // The bot finishes level 1, then lets the runner die in level 2.
    Autoplayer bot;
    for (int f = 0; f < 60 * 120 && e->store().getInt(keys::ValuePlayLevel) < 1; ++f) {
      if (bot.shouldTap(*e)) e->input().tap();
      test::frames(*e, 1);
    }
    ASSERT_EQ(e->store().getInt(keys::ValuePlayLevel), 1) << "level 1 was finished";
    EXPECT_EQ(test::object(*e, "/Canvas/LevelText").getComponent<eng::Text>()->text(), "2/250");
    ASSERT_TRUE(test::runUntilDead(*e, 60));
    test::seconds(*e, 0.5);
    ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot1/Map"));
    EXPECT_TRUE(LevelManager::_instance->Canvas2->activeSelf());
    EXPECT_FALSE(locked(*e, 2));
    EXPECT_TRUE(badged(*e, 1)) << "the bot took every diamond of level 1";
    total = e->store().getInt(keys::DiamondTotal);
    EXPECT_GT(total, 0);
  }
  auto e = launch(data.path());
  openTheMap(*e);
  EXPECT_FALSE(locked(*e, 1));
  EXPECT_FALSE(locked(*e, 2));
  EXPECT_TRUE(badged(*e, 1));
  EXPECT_FALSE(badged(*e, 2));
  EXPECT_TRUE(test::object(*e, kEntries + std::string("Entry2/Avata")).activeSelf());
  EXPECT_EQ(test::object(*e, "/MapCanvas/MenuLevel/Diamonds/Count").getComponent<eng::Text>()->text(),
            std::to_string(total));
  EXPECT_EQ(test::object(*e, "/MapCanvas/MenuLevel/PlayButton/Caption").getComponent<eng::Text>()->text(),
            "Play level: 2");
}

}  // namespace
}  // namespace tapway
