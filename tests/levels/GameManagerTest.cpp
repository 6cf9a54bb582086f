// The game manager's requests, teardown, labels, store links and the back
// key, on the real game scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "levels/GameManager.h"
#include "levels/LevelLoader.h"
#include "platform/Links.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;

// Drives the manager on a real game scene, built afresh for each test and given stored values
// first where the test needs them. The tests reach the manager through its static instance, set
// its public request fields, then either call a method directly or run a frame so that its update
// picks the requests up. Destroyed objects leave the scene only at the end of a frame, so checks
// for a vanished level come after one more frame. The link test at the end needs no scene.
TEST(GameManager, DestroysTheLevelOnlyWhenArmedAndStaysArmedWithNothingToDestroy) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  GameManager& gm = *GameManager::_instance;
  // Armed with no level: nothing to destroy, so it stays armed.
  gm.DesTroyer = true;
  gm.DestroyerLevel();
  EXPECT_TRUE(gm.DesTroyer);
  // Disarmed by hand, since the call above left the flag set and the next part needs a level
  // present with no request pending.
  gm.DesTroyer = false;
  LevelLoader::_instance->InitiateLevel("Level1");
  test::frames(*e, 1);
  gm.DestroyerLevel();
  // Without this frame a level destroyed by mistake would still be found, and the check below
  // would pass anyway.
  test::frames(*e, 1);
  EXPECT_NE(e->scene().find("Level1"), nullptr) << "not armed: nothing goes";
  gm.DesTroyer = true;
  gm.DestroyerLevel();
  EXPECT_FALSE(gm.DesTroyer);
  EXPECT_NE(e->scene().find("Level1"), nullptr) << "still findable until the end of the frame";
  test::frames(*e, 1);
  EXPECT_EQ(e->scene().find("Level1"), nullptr);
}

TEST(GameManager, DeathMarkerComesBeforeASwappedInCharacterInTheSameUpdate) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  GameManager& gm = *GameManager::_instance;
  PlayerController::_instance->posSaveLevel = {3, 4, 0};
  gm.isDead = true;
  gm.inStanceNew = true;
  gm.playerSpawn = gm.xDead;  // any template will do for the order
  gm.posNew = {5, 6, 0};
  // New roots are appended, so this count is also the index of the first one made in the frame:
  // the marker at x 3, then the character at x 5.
  const std::size_t before = e->scene().roots().size();
  test::frames(*e, 1);
  EXPECT_FALSE(gm.isDead);
  EXPECT_FALSE(gm.inStanceNew);
  const auto& roots = e->scene().roots();
  ASSERT_EQ(roots.size(), before + 2);
  EXPECT_EQ(roots[before]->position().x, 3);
  EXPECT_EQ(roots[before + 1]->position().x, 5);
  EXPECT_EQ(gm.pos.y, 4);
}

TEST(GameManager, LabelsShowTheHighestLevelReachedAndLoadLevelAgainFalseDoesNothing) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::ValueMaxLevel, 37); });
  GameManager& gm = *GameManager::_instance;
  // An empty list would let the loop below pass without checking a label.
  ASSERT_FALSE(gm.text.empty());
  for (auto& t : gm.text) EXPECT_EQ(t->text(), "37");
  const std::size_t before = e->scene().objectCount();
  // Names a level so that the false argument alone accounts for the unchanged object count.
  gm.levelToLoadAgain = "Level1";
  gm.LoadLevelAgain(false);
  EXPECT_EQ(e->scene().objectCount(), before);
  // This platform's store buttons show, the other platform's do not.
  EXPECT_TRUE(gm.GoogleStoreBT->activeSelf());
  EXPECT_FALSE(gm.AppStoreBT->activeSelf());
}

TEST(GameManager, StoreButtonsAskForTheirLinksWithoutOpeningAnythingHeadless) {
  auto e = test::gameScene();
  GameManager& gm = *GameManager::_instance;
  gm.RateUs();
  gm.MoreGames();
  // The reference cast throws if the headless engine holds any other kind of links, so the test
  // cannot go on without the recorder.
  auto& links = dynamic_cast<platform::RecordedLinks&>(e->links());
  ASSERT_EQ(links.opened().size(), 2u);
  EXPECT_NE(links.opened()[0], links.opened()[1]) << "the app's page and the maker's list differ";
  for (const auto& url : links.opened()) EXPECT_TRUE(platform::isStoreLink(url)) << url;
}

TEST(StoreLinks, OnlyWebAndStoreLinksOpen) {
  struct Case {
    const char* url;
    bool ok;
  };
  for (const Case c :
       {Case{"https://play.example/app", true}, Case{"market://details?id=x", true}, Case{"file:///etc/passwd", false},
        Case{"javascript:alert(1)", false}, Case{"https://", false}, Case{"", false}}) {
    EXPECT_EQ(platform::isStoreLink(c.url), c.ok) << c.url;
    platform::RecordedLinks links;
    EXPECT_EQ(links.open(c.url), c.ok) << c.url;
  }
}

TEST(GameManager, BackKeyReturnsToTheTitle) {
  auto e = test::gameScene();
  // Left while the help panel had stopped time: the title runs again.
  e->time().timeScale = 0;
  // The key must work at time scale 0, and a single frame covers both the key and the change of
  // scene.
  e->input().keyDown("Escape");
  test::frames(*e, 1);
  // Released so that the second key down counts as a new press, not as the first one still held.
  e->input().keyUp("Escape");
  EXPECT_EQ(e->scene().name(), n::kSceneMenu);
  EXPECT_EQ(e->time().timeScale, 1.0f);
  // And on the title it ends the program.
  e->input().keyDown("Escape");
  test::frames(*e, 1);
  EXPECT_TRUE(e->quitRequested());
}

}  // namespace
}  // namespace tapway
