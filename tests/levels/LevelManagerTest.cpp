// The level map and the start and end of a level, on the real game scene:
// which entries are open, marked and badged for a stored progress, what a
// level start does and when, the help panel, and the way back to the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "content/ContentWorld.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "core/VectorCodec.h"
#include "base/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;
using eng::Object;
using eng::Store;

bool childShown(Object* entry, std::string_view child) {
  Object* c = entry ? entry->findChild(child) : nullptr;
  return c && c->activeSelf();
}

struct MapState {
  std::vector<int> open, badged, marked;
};

MapState mapState(const LevelManager& lm) {
  MapState s;
  for (int level = 1; level <= static_cast<int>(lm.Level.size()); ++level) {
    Object* e = lm.entry(level);
    if (!childShown(e, n::kChildKeyLevel)) s.open.push_back(level);
    if (childShown(e ? e->findChild(n::kChildButtonLevel) : nullptr, n::kChildKey)) s.badged.push_back(level);
    if (childShown(e, n::kChildAvata)) s.marked.push_back(level);
  }
  return s;
}

// Levels 1..max that have level data: the ones the map may open.
std::vector<int> openable(const LevelManager& lm, int max) {
  std::vector<int> v;
  for (int level = 1; level <= max && level <= static_cast<int>(lm.Level.size()); ++level)
    if (lm.hasLevelData(level)) v.push_back(level);
  return v;
}

TEST(LevelMap, HasAnEntryForEveryLevelOnTwelvePages) {
  auto e = test::gameScene();
  const LevelManager& lm = *LevelManager::_instance;
  ASSERT_EQ(lm.Level.size(), 145u);
  EXPECT_EQ(lm.entry(133)->parent()->parent()->name(), "Page11");
  EXPECT_EQ(lm.entry(145)->parent()->parent()->name(), "Page11");
  EXPECT_EQ(lm.entry(12)->parent()->parent()->name(), "Page0");
  EXPECT_TRUE(lm.hasLevelData(1));
  // An entry without level data says so and stays shut.
  for (int level = 1; level <= 145; ++level)
    EXPECT_EQ(childShown(lm.entry(level), "Soon"), !lm.hasLevelData(level)) << level;
}

struct MapCase {
  const char* name;
  std::function<void(Store&)> prepare;
  int shownMax;  // the highest level the map shows as reached
  std::vector<int> badged;
};

TEST(LevelMap, OpensMarksAndBadgesFromTheStore) {
  const std::vector<MapCase> cases = {
      {"first launch", {}, 1, {}},
      {"five reached, level 2 cleared, level 4 not, level 1 in the wrong case",
       [](Store& s) {
         s.setInt(keys::ValueMaxLevel, 5);
         s.setString(keys::ItemsLevel(1), "true");
         s.setString(keys::ItemsLevel(2), "True");
         s.setString(keys::ItemsLevel(4), "False");
       },
       5,
       {2}},
      // Stored values from elsewhere: the map shows what it holds.
      {"zero reached", [](Store& s) { s.setInt(keys::ValueMaxLevel, 0); }, 1, {}},
      {"negative", [](Store& s) { s.setInt(keys::ValueMaxLevel, -7); }, 1, {}},
      {"beyond the map", [](Store& s) { s.setInt(keys::ValueMaxLevel, 100000); }, 145, {}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = test::gameScene(c.prepare);
    const LevelManager& lm = *LevelManager::_instance;
    MapState s = mapState(lm);
    EXPECT_EQ(s.open, openable(lm, c.shownMax));
    std::vector<int> badged;
    for (int b : c.badged)
      if (lm.hasLevelData(b)) badged.push_back(b);
    EXPECT_EQ(s.badged, badged);
    EXPECT_EQ(s.marked, std::vector<int>{c.shownMax});
    EXPECT_TRUE(e->store().hasKey(keys::ValueMaxLevel));
  }
}

TEST(LevelMap, FirstLaunchStoresLevelOneAsReached) {
  auto e = test::gameScene();
  EXPECT_EQ(e->store().getInt(keys::ValueMaxLevel), 1);
  EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), 0);
  EXPECT_EQ(e->store().getInt(keys::ValueMaxLevel, -1), LevelManager::_instance->ValueMaxLevel);
}

TEST(LevelMap, CupFollowsTheHighestLevelAgainstTheOnePlayed) {
  struct Case {
    int max, play;
    bool before, after;
  };
  for (const Case c :
       {Case{3, 2, false, true}, Case{2, 2, false, false}, Case{2, 2, true, true}, Case{1, 2, true, false}}) {
    SCOPED_TRACE(std::to_string(c.max) + " reached, index " + std::to_string(c.play));
    auto e = test::makeContentEngine();
    e->store().setInt(keys::ValueMaxLevel, c.max);
    e->store().setInt(keys::ValuePlayLevel, c.play);
    e->loadSceneNow(std::string(n::kSceneGame));
    LevelManager& lm = *LevelManager::_instance;
    lm.cupGot->setActive(c.before);
    lm.GetCup();
    EXPECT_EQ(lm.cupGot->activeSelf(), c.after);
  }
}

TEST(LevelStart, BuildsTheLevelATenthOfASecondLaterAndSpawnsTheRunnerOnItsStart) {
  auto e = test::gameScene([](Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::ValueMaxLevel, 2);
  });
  LevelManager& lm = *LevelManager::_instance;
  lm.Selectlevel(2);
  EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), 1);
  EXPECT_EQ(test::object(*e, "/Canvas/LevelText").getComponent<eng::Text>()->text(), "2/250");
  EXPECT_TRUE(lm.Canvas1->activeSelf());
  EXPECT_TRUE(lm.Canvas2->activeSelf()) << "the map goes 0.05 s later";
  test::seconds(*e, 0.06);
  EXPECT_FALSE(lm.Canvas2->activeSelf());
  EXPECT_EQ(e->scene().find("Level2"), nullptr) << "built 0.1 s after the press, not before";
  test::seconds(*e, 0.06);
  Object* level = e->scene().find("Level2");
  ASSERT_NE(level, nullptr);
  PlayerController* runner = PlayerController::_instance.get();
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->object().name().find("(Clone)"), std::string::npos);
  Object* start = e->scene().findWithTag(n::kTagLevelUp);
  ASSERT_NE(start, nullptr);
  const eng::Vec3 centre = start->getComponent<eng::Collider2D>()->bounds().center;
  // Spawned 0.5 below the block's centre, and run on for at most 3 frames.
  EXPECT_NEAR(runner->object().position().x, centre.x, 0.01f);
  EXPECT_NEAR(runner->object().position().y, centre.y - 0.5f, 0.15f);
}

TEST(LevelStart, PlayButtonBuildsTheHighestLevelReached) {
  struct Case {
    int stored;
    const char* level;
  };
  for (const Case c : {Case{0, "Level1"}, Case{1, "Level1"}, Case{2, "Level2"}}) {
    SCOPED_TRACE(c.stored);
    auto e = test::gameScene([&](Store& s) {
      s.setInt(keys::HelpPanel, 1);
      s.setInt(keys::ValueMaxLevel, c.stored);
      s.setInt(keys::ValuePlayLevel, 5);
    });
    LevelManager::_instance->SelectlevelMax();
    // The index of the level it plays, saved at once as an entry's press
    // does: an index left from before must not decide where the run banks.
    EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), std::max(c.stored, 1) - 1);
    EXPECT_EQ(e->store().pendingChanges(), 0u);
    test::seconds(*e, 0.12);
    EXPECT_NE(e->scene().find(c.level), nullptr);
  }
}

TEST(LevelStart, HelpPanelFreezesTheGameUntilDismissedThenTapsHideArrows) {
  auto e = test::gameScene();
  LevelManager& lm = *LevelManager::_instance;
  lm.Selectlevel(1);
  test::seconds(*e, 0.25);
  EXPECT_FALSE(lm.HelpPanel->activeSelf());
  test::frames(*e, 4);  // past 0.3 s (game time stops there)
  EXPECT_TRUE(lm.HelpPanel->activeSelf());
  EXPECT_EQ(e->time().timeScale, 0.0f);
  PlayerController* runner = PlayerController::_instance.get();
  ASSERT_NE(runner, nullptr);
  const eng::Vec3 frozenAt = runner->object().position();
  // The panel's own hand keeps tapping on real time.
  Object& hand = test::object(*e, "/HelpCanvas/HelpPanel/Card/Hand");
  std::vector<float> scales;
  for (int i = 0; i < 30; ++i) {
    test::frames(*e, 1);
    scales.push_back(hand.localScale().x);
  }
  EXPECT_EQ(runner->object().position().y, frozenAt.y) << "no game time passes behind the panel";
  EXPECT_LT(*std::min_element(scales.begin(), scales.end()), 0.95f) << "the hand presses down";
  // The dismiss button works while time stands still.
  ASSERT_TRUE(test::press(*e, "/HelpCanvas/HelpPanel/Card/GotIt"));
  EXPECT_FALSE(lm.HelpPanel->activeSelf());
  EXPECT_EQ(e->time().timeScale, 1.0f);
  EXPECT_EQ(e->store().getInt(keys::HelpPanel), 1);
  EXPECT_FALSE(runner->isClick);
  test::seconds(*e, 0.21);
  EXPECT_TRUE(runner->isClick);
  // Dismissed once, it never shows again.
  lm.LoadMapLevel();
  test::frames(*e, 1);
  lm.Selectlevel(1);
  test::seconds(*e, 0.5);
  EXPECT_FALSE(lm.HelpPanel->activeSelf());
}

TEST(BackToTheMap, TearsTheLevelDownAndShowsTheMapAgain) {
  auto e = test::gameScene([](Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  LevelManager& lm = *LevelManager::_instance;
  UIManager& ui = *UIManager::_instance;
  ui.posSaveDiamond = {1, 2, 0};
  lm.LoadMapLevel();
  test::frames(*e, 1);
  EXPECT_EQ(e->scene().find("Level1"), nullptr);
  EXPECT_TRUE(lm.Canvas2->activeSelf());
  EXPECT_FALSE(lm.Canvas1->activeSelf());
  EXPECT_EQ(e->store().getInt(keys::First), 10);
  EXPECT_EQ(e->store().getInt(keys::CheckFlag), 1);
  EXPECT_FALSE(e->store().hasKey(keys::PosFlag)) << "no flag was touched";
  EXPECT_EQ(test::object(*e, "/MapCanvas/MenuLevel/PlayButton/Caption").getComponent<eng::Text>()->text(),
            "Play level: 1");
  // After a flag was touched the point is kept.
  lm.Saving = true;
  lm.LoadMapLevel();
  EXPECT_FALSE(lm.Saving);
  const eng::Vec3 kept = readVector3(e->store(), keys::PosFlag);
  EXPECT_EQ(kept.x, 1);
  EXPECT_EQ(kept.y, 2);
}

TEST(BackToTheMap, LevelCompleteGoesBackToTheMap) {
  auto e = test::gameScene([](Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  LevelManager& lm = *LevelManager::_instance;
  lm.LevelComplete->setActive(true);
  ASSERT_TRUE(test::press(*e, "/LevelCompleteCanvas/LevelComplete/Card/BackToMap"));
  EXPECT_FALSE(lm.LevelComplete->activeSelf());
  EXPECT_TRUE(lm.Canvas2->activeSelf());
  EXPECT_EQ(e->scene().find("Level1"), nullptr);
}

// Every object of the level map with whether it shows, and every label's text.
std::string mapShown(eng::Engine& e) {
  std::string out;
  std::function<void(Object&, const std::string&)> walk = [&](Object& o, const std::string& path) {
    const std::string here = path + "/" + o.name();
    out += here + (o.activeInHierarchy() ? " shown" : " hidden");
    if (auto* t = o.getComponent<eng::Text>()) out += " \"" + t->text() + "\"";
    out += "\n";
    for (Object* c : o.children()) walk(*c, here);
  };
  walk(test::object(e, "/MapCanvas"), "");
  return out;
}

TEST(BackToTheMap, TheLevelCompletePanelLeavesTheMapAsTheWayBackFromPlayDoes) {
  // Level 20 reached, level 3 cleared, diamonds banked; level 20 played and
  // its panel up, then the map by one way or the other.
  std::string fromPanel, fromPlay;
  for (bool panel : {true, false}) {
    auto e = test::gameScene([](Store& s) {
      s.setInt(keys::HelpPanel, 1);
      s.setInt(keys::ValueMaxLevel, 20);
      s.setString(keys::ItemsLevel(3), "True");
      s.setInt(keys::DiamondTotal, 41);
    });
    ASSERT_TRUE(test::enterLevel(*e, 20));
    e->store().setInt(keys::DiamondTotal, 57);  // banked in play
    LevelManager& lm = *LevelManager::_instance;
    if (panel) {
      e->scene().destroy(&PlayerController::_instance->object());
      lm.LevelComplete->setActive(true);
      test::frames(*e, 1);
      ASSERT_TRUE(test::press(*e, "/LevelCompleteCanvas/LevelComplete/Card/BackToMap"));
      EXPECT_FALSE(lm.LevelComplete->activeSelf());
    } else {
      lm.LoadMapLevel();
      test::frames(*e, 2);
    }
    (panel ? fromPanel : fromPlay) = mapShown(*e);
    // The page of the highest level, its entries and the bank as they are.
    EXPECT_TRUE(lm.entry(20)->activeInHierarchy());
    EXPECT_TRUE(lm.entry(24)->activeInHierarchy());
    EXPECT_EQ(test::textOf(*e, "/MapCanvas/MenuLevel/Diamonds/Count"), "57");
  }
  // The first line that differs, rather than the whole map twice.
  std::istringstream a(fromPanel), b(fromPlay);
  std::string la, lb;
  while (std::getline(a, la) && std::getline(b, lb)) ASSERT_EQ(la, lb) << "after the panel, then from play";
  EXPECT_EQ(fromPanel.size(), fromPlay.size());
}

}  // namespace
}  // namespace tapway
