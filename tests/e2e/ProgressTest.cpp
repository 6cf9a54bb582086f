// What the saved progress credits, end to end on the real game scene with
// the bot playing: a level is credited only when it was played, under its
// own number, whatever index the store held before (a quit or a kill just
// after a finish, a store from elsewhere, a damaged value), and nothing is
// written for a level past the last one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay/Autoplayer.h"
#include "core/Prefs.h"
#include "replay/ReplayFile.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/store/Store.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"
#include "support/StoreDump.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;

const char* kCaption = "/MapCanvas/MenuLevel/PlayButton/Caption";
const char* kPlayButton = "/MapCanvas/MenuLevel/PlayButton";
const char* kLevelLabel = "/Canvas/LevelText";
const char* kLevelComplete = "/LevelCompleteCanvas/LevelComplete";
const char* kGameOver = "/GameOverCanvas/GameOverPanel";

constexpr int kLastLevel = 145;

// Diamonds the built level `n` holds; -1 when it is not built.
int diamondsOf(eng::Engine& e, int n) {
  eng::Object* root = e.scene().find(names::levelString(n));
  eng::Object* d = root ? root->findChild(names::kChildDiamond) : nullptr;
  return d ? static_cast<int>(d->childCount()) : -1;
}

// The sum of every level's banked best.
int bankedSum(const eng::Store& s) {
  int sum = 0;
  for (const auto& [key, value] : s.entries())
    if (key.starts_with("ItemsCountLevel")) sum += std::get<std::int32_t>(value);
  return sum;
}

// The number the play button's caption names ("Play level: 7" gives 7).
int captionLevel(eng::Engine& e) {
  const std::string text = test::textOf(e, kCaption);
  const std::string prefix = "Play level: ";
  if (!text.starts_with(prefix)) return -1;
  return std::stoi(text.substr(prefix.size()));
}

// Presses the play button and waits for the runner. Returns the level the
// caption named, after checking that this is the level built.
int pressPlay(eng::Engine& e) {
  const int named = captionLevel(e);
  EXPECT_TRUE(test::press(e, kPlayButton));
  for (int f = 0; f < 60 && !PlayerController::_instance; ++f) test::frames(e, 1);
  EXPECT_NE(PlayerController::_instance.get(), nullptr) << "no runner after the play button";
  EXPECT_NE(e.scene().find(names::levelString(named)), nullptr) << "the caption named level " << named;
  EXPECT_EQ(test::textOf(e, kLevelLabel), std::to_string(named) + "/250");
  return named;
}

// Plays level `n` with the bot until its finish is banked. Checks what a
// finish of n with every diamond leaves: n credited under its own number,
// nothing for the level after it, and the bank equal to the bests.
void playToTheFinishOf(eng::Engine& e, int n) {
  SCOPED_TRACE("finish of level " + std::to_string(n));
  const int diamonds = diamondsOf(e, n);
  ASSERT_GT(diamonds, 0);
  // The runner glides to the finish's centre from the moment it is met.
  ASSERT_TRUE(
      test::playWithBot(e, [&] { return PlayerController::_instance && PlayerController::_instance->isMoveCenter; }))
      << "level " << n << " not finished; store: " << test::dumpStore(e.store());
  const eng::Store& s = e.store();
  EXPECT_EQ(s.getString(keys::ItemsLevel(n)), "True");
  EXPECT_EQ(s.getInt(keys::ItemsCountLevel(n)), diamonds);
  EXPECT_FALSE(s.hasKey(keys::ItemsLevel(n + 1))) << test::dumpStore(s);
  EXPECT_FALSE(s.hasKey(keys::ItemsCountLevel(n + 1)));
  EXPECT_EQ(s.getInt(keys::ValueMaxLevel), n) << "level " << n + 1 << " opens at its own start block";
  EXPECT_EQ(s.getInt(keys::ValuePlayLevel), n);
  EXPECT_EQ(s.getInt(keys::DiamondTotal), bankedSum(s));
}

// What the data folder `from` holds on disk, copied to `to`: what a kill
// leaves. With `live`, every value of the live store is written over it, as
// a quit does.
void snapshot(const fs::path& from, const fs::path& to, const eng::Store* live) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (!live) return;
  eng::Store s(to);
  for (const auto& [key, value] : live->entries())
    std::visit(
        [&, &k = key](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::int32_t>)
            s.setInt(k, v);
          else if constexpr (std::is_same_v<V, float>)
            s.setFloat(k, v);
          else
            s.setString(k, v);
        },
        value);
  ASSERT_TRUE(s.save());
}

std::string storeIn(const fs::path& folder) {
  eng::Store s(folder);
  return test::dumpStore(s);
}

TEST(Progress, AKillOrAQuitBetweenAFinishAndTheNextStartBlockCreditsOnlyWhatIsPlayed) {
  test::TempDir root("tapway-window");
  const fs::path live = root.path() / "live";
  // Every different progress a kill or a quit can leave in the window.
  std::map<std::string, std::string> left;  // store -> how
  {
    auto e = test::gameSceneOn(live, [](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
    ASSERT_TRUE(test::enterLevel(*e, 1));
    Autoplayer bot;
    ASSERT_TRUE(test::playWithBot(*e, bot, [&] { return e->store().getInt(keys::ValuePlayLevel) == 1; }));
    // From the finish's save to the frame the runner is on level 2's start
    // block, frame by frame.
    for (int frame = 0;; ++frame) {
      ASSERT_LT(frame, 60 * 10) << "no start block within 10 s of the finish; store: " << test::dumpStore(e->store());
      for (bool quit : {false, true}) {
        const fs::path to = root.path() / ((quit ? "quit" : "kill") + std::to_string(frame));
        snapshot(live, to, quit ? &e->store() : nullptr);
        left.emplace(storeIn(to), to.string());
      }
      if (e->store().getInt(keys::ValueMaxLevel) >= 2) break;
      if (bot.shouldTap(*e)) e->input().tap();
      test::frames(*e, 1);
    }
  }
  ASSERT_GE(left.size(), 2u) << "the window holds a state before and after the start block";
  for (const auto& [store, folder] : left) {
    SCOPED_TRACE("launched on " + store);
    auto e = test::gameSceneOn(folder);
    const int named = pressPlay(*e);
    playToTheFinishOf(*e, named);
  }
}

TEST(Progress, ThePlayButtonPlaysAndBanksTheLevelItNamesWhateverIndexWasStored) {
  struct Case {
    const char* name;
    int max, play;
  };
  for (const Case& c :
       {Case{"a quit just after the finish of level 1", 1, 1}, Case{"an index another version left behind", 2, 0},
        Case{"an index far ahead of the highest level", 1, 40}, Case{"the largest index", 1, 2147483647},
        Case{"the smallest index", 1, -2147483647 - 1}}) {
    SCOPED_TRACE(c.name);
    auto e = test::gameScene([&](eng::Store& s) {
      s.setInt(keys::HelpPanel, 1);
      s.setInt(keys::ValueMaxLevel, c.max);
      s.setInt(keys::ValuePlayLevel, c.play);
    });
    ASSERT_EQ(pressPlay(*e), c.max);
    playToTheFinishOf(*e, c.max);
  }
}

TEST(Progress, DamagedHighestLevelsAreReadAsTheNearestLevelAndStayStored) {
  struct Case {
    int stored;
    int level;  // played, named and labelled
  };
  for (const Case c :
       {Case{-7, 1}, Case{0, 1}, Case{-2147483647 - 1, 1}, Case{9999, kLastLevel}, Case{2147483647, kLastLevel}}) {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    auto e = test::gameScene([&](eng::Store& s) {
      s.setInt(keys::HelpPanel, 1);
      s.setInt(keys::ValueMaxLevel, c.stored);
    });
    EXPECT_EQ(test::textOf(*e, kCaption), "Play level: " + std::to_string(c.level));
    ASSERT_EQ(pressPlay(*e), c.level);
    EXPECT_TRUE(PlayerController::_instance->object().activeInHierarchy());
    EXPECT_FALSE(LevelManager::_instance->Canvas2->activeSelf()) << "play is shown, not the map";
    test::frames(*e, 2);
    EXPECT_EQ(e->store().getInt(keys::ValuePlayLevel), c.level - 1);
    // A value past the last level stays until the game writes a valid one;
    // one below the first is replaced by the level now reached.
    EXPECT_EQ(e->store().getInt(keys::ValueMaxLevel), c.stored > c.level ? c.stored : c.level);
  }
}

TEST(Progress, AfterTheLastLevelNothingIsCreditedPastItAndItsPanelLeadsBackToTheMap) {
  std::vector<std::string> lines;
  base::log::setSink([&](base::LogLevel, std::string_view l) { lines.emplace_back(l); });
  // As a player who finished the last level once and saw the panel.
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::ValueMaxLevel, kLastLevel);
    s.setInt(keys::ValuePlayLevel, kLastLevel);
  });
  ASSERT_EQ(pressPlay(*e), kLastLevel);
  playToTheFinishOf(*e, kLastLevel);
  EXPECT_EQ(test::textOf(*e, kLevelLabel), "145/250") << "there is no level 146 to name";
  const int banked = e->store().getInt(keys::DiamondTotal);
  ASSERT_TRUE(test::playWithBot(
      *e, [&] { return test::object(*e, kLevelComplete).activeSelf(); }, 30))
      << "no level-complete panel; runner " << (PlayerController::_instance ? "running" : "gone");

  test::frames(*e, 2);

  // Replay plays the attempt just finished, and only its panel is up after.
  const ReplayRecorder& recorder = *ReplayRecorder::_instance;
  ASSERT_TRUE(recorder.lastAttempt());
  EXPECT_EQ(recorder.lastAttempt()->level, kLastLevel);
  EXPECT_EQ(recorder.lastAttempt()->levels, 1);
  ReplayPlayer& player = *ReplayPlayer::_instance;
  ASSERT_TRUE(test::press(*e, std::string(kLevelComplete) + "/Card/WatchReplay"));
  ASSERT_TRUE(player.playing());
  for (int f = 0; f < 60 * 120 && player.playing(); ++f) test::frames(*e, 1);
  ASSERT_FALSE(player.playing());
  EXPECT_TRUE(test::object(*e, kLevelComplete).activeSelf());
  EXPECT_FALSE(test::object(*e, kGameOver).activeSelf());
  // A replay that dies where its attempt did not (untapped, at the first
  // saw) hands back to the level-complete panel alone, also when it is
  // stopped before the game-over panel would have come up.
  Replay untapped = *recorder.lastAttempt();
  untapped.taps.clear();
  for (bool stopAtDeath : {false, true}) {
    SCOPED_TRACE(stopAtDeath ? "stopped at the death" : "played to its end");
    ASSERT_TRUE(player.play(untapped, "an untapped run"));
    for (int f = 0; f < 60 && !PlayerController::_instance; ++f) test::frames(*e, 1);
    ASSERT_NE(PlayerController::_instance.get(), nullptr) << "the replay's runner did not spawn";
    ASSERT_TRUE(test::runUntilDead(*e));
    if (stopAtDeath) {
      ASSERT_TRUE(test::press(*e, "/ReplayCanvas/Bar/Stop"));
    }
    for (int f = 0; f < 60 * 5 && player.playing(); ++f) test::frames(*e, 1);
    ASSERT_FALSE(player.playing());
    test::seconds(*e, 1);
    EXPECT_TRUE(test::object(*e, kLevelComplete).activeSelf());
    EXPECT_FALSE(test::object(*e, kGameOver).activeSelf());
  }
  for (const std::string& l : lines) EXPECT_EQ(l.find("not found"), std::string::npos) << l;
  for (const std::string& l : lines) EXPECT_EQ(l.find("replay not played"), std::string::npos) << l;

  // The panel's way back shows the map, on the last page, with the bank.
  ASSERT_TRUE(test::press(*e, std::string(kLevelComplete) + "/Card/BackToMap"));
  EXPECT_TRUE(LevelManager::_instance->Canvas2->activeSelf());
  EXPECT_TRUE(LevelManager::_instance->entry(kLastLevel)->activeInHierarchy());
  EXPECT_EQ(test::textOf(*e, "/MapCanvas/MenuLevel/Diamonds/Count"), std::to_string(banked));
  EXPECT_EQ(test::textOf(*e, kCaption), "Play level: 145");

  // Played again, the last level banks nothing new and opens nothing.
  ASSERT_EQ(pressPlay(*e), kLastLevel);
  ASSERT_TRUE(test::playWithBot(*e, [&] { return test::object(*e, kLevelComplete).activeSelf(); }));
  EXPECT_EQ(e->store().getInt(keys::DiamondTotal), banked);
  EXPECT_EQ(e->store().getInt(keys::ValueMaxLevel), kLastLevel);
  EXPECT_FALSE(e->store().hasKey(keys::ItemsCountLevel(kLastLevel + 1)));
  base::log::setSink({});
}

}  // namespace
}  // namespace tapway
