// The character roster on the real game scene: which characters are open at
// which level, picking and unpicking on the character view, the random draw,
// the announcement of a new character and the template the next runner is
// cloned from.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "characters/CharacterManager.h"
#include "content/ContentWorld.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/TemplateField.h"
#include "engine/audio/AudioSystem.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;
using eng::Object;

constexpr const char* kView = "/GameOverCanvas/GameOverPanel/Card/States/Characters";

std::string buttonPath(int i) { return std::string(kView) + "/Grid/Character" + std::to_string(i); }

bool open(eng::Engine& e, int i) {
  Object& b = test::object(e, buttonPath(i));
  const bool unlocked = !b.findChild(n::kChildLock)->activeSelf();
  EXPECT_EQ(unlocked, b.getComponent<eng::Button>()->interactable()) << "character " << i;
  return unlocked;
}

bool marked(eng::Engine& e, int i) { return test::object(e, buttonPath(i)).findChild(n::kChildChoose)->activeSelf(); }

// The characters the pool holds, by the number its templates are named with.
std::set<std::string> pool(const CharacterManager& roster) {
  std::set<std::string> out;
  for (const auto& t : roster._gameObjlist) out.insert(t->name);
  return out;
}

const eng::Sprite* face(const CharacterManager& roster, int i) { return roster.characterSprite.at(i).get(); }

// Character clips played through the roster's own source since the history
// was last cleared.
std::vector<std::string> rosterSounds(eng::Engine& e) {
  std::vector<std::string> out;
  for (const auto& p : e.audio().history())
    if (p.source == "/CharacterManager") out.push_back(p.clip);
  return out;
}

TEST(Roster, CharactersOpenAtTheirLevelThresholdsAnd19WithTheSharedScreenshot) {
  struct Case {
    int maxLevel;
    bool shared;
    std::set<int> open;
  };
  std::set<int> upTo8, upTo9, upTo18;
  for (int i = 0; i <= 8; ++i) upTo8.insert(i);
  upTo9 = upTo8;
  upTo9.insert(9);
  for (int i = 0; i <= 18; ++i) upTo18.insert(i);
  std::set<int> all = upTo18;
  all.insert(19);
  const std::vector<Case> cases = {
      {0, false, {0}},     {1, true, {0, 19}},   {26, false, upTo8}, {27, false, upTo9},
      {70, false, upTo18}, {500, false, upTo18}, {70, true, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ValueMaxLevel " + std::to_string(c.maxLevel) + (c.shared ? ", shared" : ""));
    auto e = test::gameScene([&](eng::Store& s) {
      s.setInt(keys::ValueMaxLevel, c.maxLevel);
      if (c.shared) s.setInt(keys::FBCharacter, 1);
    });
    std::set<int> seen;
    for (int i = 0; i < CharacterManager::kCount; ++i)
      if (open(*e, i)) seen.insert(i);
    EXPECT_EQ(seen, c.open);
    EXPECT_EQ(e->store().getInt(keys::Unlocked(18)), c.shared ? 1 : 0);
  }
}

TEST(Roster, AnEmptyStorePicksCharacterZeroForFixedPlay) {
  auto e = test::gameScene();
  CharacterManager& roster = *CharacterManager::_instance;
  EXPECT_EQ(e->store().getInt(keys::Check), 1);
  EXPECT_EQ(e->store().getInt(keys::Choosed(0)), 1);
  EXPECT_EQ(roster.count, 1);
  EXPECT_FALSE(roster.CheckRandom);
  for (int i = 0; i < CharacterManager::kCount; ++i) EXPECT_EQ(marked(*e, i), i == 0) << i;
  EXPECT_FALSE(test::object(*e, "/UnlockCanvas/FaceUnLockLevel").activeSelf());
}

// Opens the character view of the game-over panel as a player does: level 1,
// the runner dies at the first corner, the panel's character button.
void openCharacterView(eng::Engine& e) {
  ASSERT_TRUE(test::enterLevel(e, 1));
  ASSERT_TRUE(test::runUntilDead(e));
  test::seconds(e, 1.05);
  ASSERT_TRUE(test::press(e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot2/Character"));
  test::seconds(e, 0.5);
  ASSERT_TRUE(test::object(e, kView).activeInHierarchy());
}

TEST(Roster, TheOnlyPickStaysAndASecondPlaysItsCallAndMakesTheNextDeathDraw) {
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::ValueMaxLevel, 17);
  });
  CharacterManager& roster = *CharacterManager::_instance;
  openCharacterView(*e);
  e->audio().clearHistory();
  e->store().save();

  ASSERT_TRUE(test::press(*e, buttonPath(0)));
  EXPECT_EQ(e->store().getInt(keys::Check), 1);
  EXPECT_EQ(e->store().getInt(keys::Choosed(0)), 1);
  EXPECT_EQ(e->store().pendingChanges(), 0u) << "tapping the only pick stores nothing";
  EXPECT_TRUE(marked(*e, 0));
  EXPECT_TRUE(rosterSounds(*e).empty());

  ASSERT_TRUE(test::press(*e, buttonPath(5)));
  EXPECT_EQ(e->store().getInt(keys::Check), 2);
  EXPECT_EQ(e->store().getInt(keys::Choosed(5)), 1);
  EXPECT_TRUE(marked(*e, 5));
  const std::vector<std::string> sounds = rosterSounds(*e);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].rfind("Sounds/character5_", 0), 0u) << sounds[0];
  EXPECT_EQ(pool(roster), (std::set<std::string>{"0", "5"}));

  // Back to the panel: the face follows the picks (the highest picked).
  ASSERT_TRUE(test::press(*e, std::string(kView) + "/Back"));
  EXPECT_EQ(roster.thisSprite->sprite().get(), face(roster, 5));

  // Play again (the view goes 0.6 s after back), die again: the death draws
  // the next character from the pool.
  test::seconds(*e, 0.65);
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
  test::seconds(*e, 1.0);
  ASSERT_TRUE(PlayerController::_instance);
  e->store().setInt(keys::RandomNumber, -1);
  ASSERT_TRUE(test::runUntilDead(*e));
  const int drawn = e->store().getInt(keys::RandomNumber);
  EXPECT_TRUE(drawn == 0 || drawn == 5) << drawn;
  EXPECT_EQ(roster.thisSprite->sprite().get(), face(roster, drawn));
  // Draws keep to the pool, and reach every pick in it.
  std::set<int> draws;
  for (int i = 0; i < 40; ++i) {
    roster.RandomChar();
    draws.insert(roster.aa);
  }
  EXPECT_EQ(draws, (std::set<int>{0, 5}));
}

TEST(Roster, UnpickingOneOfTwoLeavesTheOtherAloneInThePoolAndSaves) {
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt(keys::ValueMaxLevel, 17);
    s.setInt(keys::Check, 2);
    s.setInt(keys::Choosed(0), 1);
    s.setInt(keys::Choosed(5), 1);
  });
  CharacterManager& roster = *CharacterManager::_instance;
  ASSERT_EQ(pool(roster), (std::set<std::string>{"0", "5"}));
  e->audio().clearHistory();
  roster.SelectCharacter(5);
  EXPECT_EQ(e->store().getInt(keys::Check), 1);
  EXPECT_EQ(e->store().getInt(keys::Choosed(5)), 0);
  EXPECT_EQ(e->store().pendingChanges(), 0u) << "an unpick saves";
  EXPECT_FALSE(marked(*e, 5));
  EXPECT_EQ(pool(roster), (std::set<std::string>{"0"}));
  EXPECT_FALSE(roster.CheckRandom) << "one pick left: fixed play";
  EXPECT_TRUE(rosterSounds(*e).empty()) << "an unpick plays nothing";
}

// Leaving the finish of the level that opens a character. Whether the next
// level's start block has met the runner first (and raised the highest
// level reached by one) depends on the tiles between them; the moment is
// the same either way.
TEST(Roster, ANewCharacterIsAnnouncedOnceForTwoSecondsOnItsFaceImage) {
  struct Case {
    const char* name;
    int maxLevel, finished;  // "ValueMaxLevel" at the last level-up, level just finished
    int announced;           // -1: none
    bool second;             // on faceUnlock2
    bool picked;             // picked before (it opened at the level's start)
  };
  const std::vector<Case> cases = {
      {"character 5 at level 17's finish", 17, 17, 5, false, false},
      {"character 5, level 18's start block met first", 18, 17, 5, false, false},
      {"character 3 on the second face image", 10, 10, 3, true, false},
      // Level 5's start block meets the runner still on level 4's finish.
      {"not yet for 2 at level 4's finish", 5, 4, -1, false, false},
      {"not yet for 9 at level 26's finish", 27, 26, -1, false, false},
      {"character 9 at level 27's finish, level 28's start block met first", 28, 27, 9, false, false},
      {"character 9 at level 27's finish", 27, 27, 9, false, false},
      {"none at the finish of a level replayed below it", 27, 5, -1, false, false},
      {"character 18, already picked", 70, 70, 18, false, true},
      {"character 18, already picked, level 71's start block met first", 71, 70, 18, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = test::gameScene([&](eng::Store& s) {
      s.setInt(keys::ValueMaxLevel, c.maxLevel);
      s.setInt(keys::ValuePlayLevel, c.finished);
      if (c.picked) {
        s.setInt(keys::Check, 2);
        s.setInt(keys::Choosed(0), 1);
        s.setInt(keys::Choosed(c.announced), 1);
      }
    });
    CharacterManager& roster = *CharacterManager::_instance;
    Object& panel = *roster.FaceUnLockLevel;
    const int before = e->store().getInt(keys::Check);
    e->audio().clearHistory();
    roster.CheckSound();
    if (c.announced < 0) {
      EXPECT_FALSE(panel.activeSelf());
      EXPECT_EQ(e->store().getInt(keys::Check), before);
      continue;
    }
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(rosterSounds(*e), std::vector<std::string>{"Sounds/unlock"});
    eng::Image& shown = c.second ? *roster.faceUnlock2 : *roster.faceUnlock;
    eng::Image& hidden = c.second ? *roster.faceUnlock : *roster.faceUnlock2;
    EXPECT_TRUE(shown.object().activeSelf());
    EXPECT_FALSE(hidden.object().activeSelf());
    EXPECT_EQ(shown.sprite().get(), face(roster, c.announced));
    EXPECT_EQ(e->store().getInt(keys::Choosed(c.announced)), 1);
    EXPECT_TRUE(marked(*e, c.announced));
    EXPECT_EQ(e->store().getInt(keys::Check), before + (c.picked ? 0 : 1));
    EXPECT_EQ(UIManager::_instance->playerSpwan, e->resources().get<eng::ObjectDef>(n::characterTemplate(c.announced)));
    test::seconds(*e, 1.9);
    EXPECT_TRUE(panel.activeSelf());
    test::seconds(*e, 0.15);
    EXPECT_FALSE(panel.activeSelf());
    // Characters 9 to 19 are handled once announced; 1 to 8 by the swap
    // that follows on the level (the end-to-end test below).
    if (c.announced > CharacterManager::kLastSwapped) {
      const int after = e->store().getInt(keys::Check);
      e->audio().clearHistory();
      roster.CheckSound();
      EXPECT_FALSE(panel.activeSelf()) << "announced once";
      EXPECT_EQ(e->store().getInt(keys::Check), after);
      EXPECT_TRUE(rosterSounds(*e).empty());
    }
  }
}

// The real levels, played by the bot from level 26: character 9 opens as
// level 27 is reached and is announced as level 27's finish is left, as
// characters 1 to 8 are at their own level's finish.
TEST(Roster, Character9IsAnnouncedAsTheFinishOfLevel27IsLeft) {
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::ValueMaxLevel, 26);
  });
  ASSERT_TRUE(test::enterLevel(*e, 26));
  int announcedAt = -1;  // "ValuePlayLevel" (the number of the level just finished) then
  int maxLevelThen = -1;
  const test::PlayResult run = test::playGame(*e, {}, 300, [&](eng::Engine& g) {
    if (g.store().getInt(keys::Choosed(9)) == 1) {
      announcedAt = g.store().getInt(keys::ValuePlayLevel);
      maxLevelThen = g.store().getInt(keys::ValueMaxLevel);
    }
    return announcedAt >= 0;
  });
  ASSERT_FALSE(run.runnerGone) << "at " << run.last.x << ", " << run.last.y << ", level index "
                               << e->store().getInt(keys::ValuePlayLevel);
  ASSERT_GE(announcedAt, 0) << "not announced; highest level reached " << e->store().getInt(keys::ValueMaxLevel);
  EXPECT_EQ(announcedAt, 27) << "with the highest level reached at " << maxLevelThen;
  EXPECT_TRUE(CharacterManager::_instance->FaceUnLockLevel->activeSelf());
  EXPECT_EQ(e->store().getInt(keys::Check), 2);
  EXPECT_EQ(e->store().getInt(keys::Unlocked(8)), 1);
}

// In a window the template of the character that the level's finish
// announces (character 1 opens at level 2) is read into the resources while
// the level is played, within 120 frames of its being entered; headless
// nothing is read ahead.
TEST(Roster, AWindowReadsTheTemplateTheFinishAnnouncesWhileTheLevelIsPlayed) {
  const std::string template1 = names::characterTemplate(1);
  for (const double budgetMs : {0.0, 8.0}) {
    SCOPED_TRACE(budgetMs);
    auto e = test::gameScene([](eng::Store& s) {
      s.setInt(keys::HelpPanel, 1);
      s.setInt(keys::ValueMaxLevel, 2);
    });
    e->setSceneLoadBudget(budgetMs);
    ASSERT_TRUE(test::enterLevel(*e, 2));
    ASSERT_FALSE(e->resources().cached<eng::ObjectDef>(template1));
    int readAt = 0;  // frames after the level was entered (0: never)
    for (int f = 1; f <= 200 && !readAt; ++f) {
      test::frames(*e, 1);
      if (e->resources().cached<eng::ObjectDef>(template1)) readAt = f;
    }
    if (budgetMs > 0) {
      EXPECT_GT(readAt, 0);
      EXPECT_LE(readAt, 121);
    } else {
      EXPECT_EQ(readAt, 0);
    }
  }
}

TEST(Roster, ThePicksGiveTheSpawnTemplateAndTheFaceAndFixedPlaySpawnsThePick) {
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt(keys::ValueMaxLevel, 25);
    s.setInt(keys::Check, 3);
    for (int i : {2, 5, 7}) s.setInt(keys::Choosed(i), 1);
  });
  CharacterManager& roster = *CharacterManager::_instance;
  EXPECT_EQ(UIManager::_instance->playerSpwan, e->resources().get<eng::ObjectDef>(n::characterTemplate(7)));
  EXPECT_EQ(roster.thisSprite->sprite().get(), face(roster, 7));

  // One pick, a level past the first: the runner is that character.
  e.reset();
  auto fixed = test::gameScene([](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::ValueMaxLevel, 25);
    s.setInt(keys::Check, 1);
    s.setInt(keys::Choosed(7), 1);
  });
  ASSERT_TRUE(test::enterLevel(*fixed, 3));
  EXPECT_EQ(PlayerController::_instance->object().name(), "7");
}

TEST(Roster, ADrawFromAnEmptyPoolKeepsTheLastPickWhenItIsOpen) {
  struct Case {
    int stored;  // "RandomNumber"; -1: none
    int maxLevel;
    int kept;
  };
  // Character 4 opens at level 15; 99 is no character at all.
  for (const Case& c : {Case{-1, 0, 0}, Case{4, 15, 4}, Case{4, 14, 0}, Case{99, 70, 0}}) {
    SCOPED_TRACE(testing::Message() << "RandomNumber " << c.stored << ", ValueMaxLevel " << c.maxLevel);
    auto e = test::gameScene([&](eng::Store& s) {
      if (c.stored >= 0) s.setInt(keys::RandomNumber, c.stored);
      s.setInt(keys::ValueMaxLevel, c.maxLevel);
    });
    CharacterManager& roster = *CharacterManager::_instance;
    roster._gameObjlist.clear();
    roster.CheckRandom = true;
    roster.RandomChar();
    const int kept = c.kept;
    EXPECT_EQ(roster.aa, kept);
    EXPECT_EQ(e->store().getInt(keys::RandomNumber), kept);
    EXPECT_EQ(roster.thisSprite->sprite().get(), face(roster, kept));
  }
}

// Picks and draws a damaged store holds: whatever they name, the runner of
// every attempt is an open character, character 0 when none is.
TEST(Roster, ADamagedStoreNeverPlaysALockedCharacter) {
  struct Case {
    const char* name;
    int check;
    std::vector<int> picked;  // "Choosed" + i = 1
    int randomNumber;
    const char* runner;  // the template each attempt spawns
  };
  // At level 5 characters 0 to 2 are open; 12 opens at 40, 19 with a
  // shared screenshot.
  const std::vector<Case> cases = {
      {"random play with no picks and no such character drawn", 3, {}, 99, "0"},
      {"random play that drew a locked pick", 2, {0, 12}, 12, "0"},
      {"fixed play on a locked pick among the first six", 1, {3}, 0, "0"},
      {"fixed play on character 19, never shared", 1, {19}, 0, "0"},
      {"fixed play on an open pick", 1, {2}, 0, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = test::gameScene([&](eng::Store& s) {
      s.setInt(keys::HelpPanel, 1);
      s.setInt(keys::ValueMaxLevel, 5);
      s.setInt(keys::Check, c.check);
      for (int i : c.picked) s.setInt(keys::Choosed(i), 1);
      s.setInt(keys::RandomNumber, c.randomNumber);
    });
    CharacterManager& roster = *CharacterManager::_instance;
    ASSERT_TRUE(test::enterLevel(*e, 3));
    EXPECT_EQ(PlayerController::_instance->object().name(), c.runner) << "the first attempt";
    // The death draws for the next attempt (in random play), which spawns
    // after play again.
    ASSERT_TRUE(test::runUntilDead(*e));
    test::seconds(*e, 1.05);
    ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
    test::seconds(*e, 1.0);
    ASSERT_TRUE(PlayerController::_instance);
    EXPECT_EQ(PlayerController::_instance->object().name(), c.runner) << "the second attempt";
    if (c.check > 1) {
      std::set<int> draws;
      roster.CheckRandom = true;
      for (int i = 0; i < 40; ++i) {
        roster.RandomChar();
        draws.insert(roster.aa);
      }
      EXPECT_EQ(draws, std::set<int>{0});
      EXPECT_EQ(e->store().getInt(keys::RandomNumber), 0);
    }
  }
}

TEST(Roster, KeyALoadsLevelGameWhichOpensTheGame) {
  auto e = test::gameScene();
  e->input().keyDown("A");
  test::frames(*e, 1);
  e->input().keyUp("A");
  EXPECT_EQ(e->scene().name(), n::kSceneLevelGame);
  test::frames(*e, 2);
  EXPECT_EQ(e->scene().name(), n::kSceneGame);
}

TEST(Roster, TheFlagRingsThroughTheRostersSourceAndGoesSilentlyWithoutIt) {
  for (const bool withRoster : {true, false}) {
    SCOPED_TRACE(withRoster ? "with the roster" : "without");
    auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
    if (!withRoster) {
      e->scene().destroy(&test::object(*e, "/CharacterManager"));
      test::frames(*e, 1);
      ASSERT_FALSE(CharacterManager::_instance);
    }
    ASSERT_TRUE(test::enterLevel(*e, 1));
    UIManager& ui = *UIManager::_instance;
    const eng::Vec3 ahead = PlayerController::_instance->object().position() + eng::Vec3{0, 1, 0};
    e->scene().instantiate(*ui.FlagDead, ahead, eng::Quat::identity());
    e->audio().clearHistory();
    test::seconds(*e, 1.0);
    EXPECT_EQ(e->scene().findWithTag(n::kTagFlag), nullptr);
    EXPECT_EQ(e->store().getInt(keys::CheckFlag), 1);
    std::vector<std::string> rings;
    for (const auto& p : e->audio().history())
      if (p.clip == "Sounds/flagRing") rings.push_back(p.source);
    EXPECT_EQ(rings, withRoster ? std::vector<std::string>{"/CharacterManager"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tapway
