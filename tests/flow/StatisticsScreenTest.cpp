// The player's statistics in the game: what a run of attempts on a level
// leaves (each death, the finish, the time in physics steps), that a replay
// leaves none, the heat map drawn over the whole map after a death, and the
// statistics screen reached from the main menu with its pages and export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/Prefs.h"
#include "core/Statistics.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "flow/DeathHeatMap.h"
#include "flow/PauseMenu.h"
#include "flow/StatisticsPlot.h"
#include "flow/StatisticsScreen.h"
#include "flow/UIManager.h"
#include "platform/Share.h"
#include "player/PlayerController.h"
#include "replay/ReplayPlayer.h"
#include "support/GameFlow.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;

const char* kPlayAgain = "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay";
const char* kZoom = "/GameOverCanvas/GameOverPanel/zoomMap/ZoomButton";
const char* kScreen = "/MapCanvas/StatisticsMenu";

// Presses play again once the panel takes it, and waits for the runner.
void playAgain(eng::Engine& e) {
  test::seconds(e, 1.05);
  ASSERT_TRUE(test::press(e, kPlayAgain));
  for (int f = 0; f < 120 && !PlayerController::_instance; ++f) test::frames(e, 1);
  ASSERT_NE(PlayerController::_instance.get(), nullptr) << "no runner after play again";
}

LevelStats::Spot spotOf(eng::Vec3 at) {
  return {static_cast<std::int32_t>(std::lround(at.x / Statistics::kSpotUnit)),
          static_cast<std::int32_t>(std::lround(at.y / Statistics::kSpotUnit))};
}

// Level 1 twice into the wall past its first corner, then to its finish
// with the bot: counted per attempt, the deaths where they happened, the
// time in steps (the same untapped run, the same steps).
TEST(PlayerStatistics, AScriptedRunOfAttemptsIsCountedAsPlayed) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  EXPECT_EQ(Statistics::read(e->store(), 1).attempts, 1);

  ASSERT_TRUE(test::runUntilDead(*e));
  const LevelStats once = Statistics::read(e->store(), 1);
  EXPECT_EQ(once.deaths, 1);
  EXPECT_GT(once.steps, 0);
  const eng::Object* cross = e->scene().find("XDead(Clone)");
  ASSERT_NE(cross, nullptr);
  ASSERT_EQ(once.spots.size(), 1u);
  EXPECT_EQ(once.spots[0], spotOf(cross->position())) << "kept where the death marker stands";

  ASSERT_NO_FATAL_FAILURE(playAgain(*e));
  ASSERT_TRUE(test::runUntilDead(*e));
  const LevelStats twice = Statistics::read(e->store(), 1);
  EXPECT_EQ(twice.attempts, 2);
  EXPECT_EQ(twice.deaths, 2);
  // The same untapped run, to a step: frames of 1/60 s fall at another
  // point into the 1/50 s steps when the runner is placed.
  EXPECT_NEAR(static_cast<double>(twice.steps), 2.0 * static_cast<double>(once.steps), 1.0);
  EXPECT_EQ(twice.finishes, 0);
  EXPECT_EQ(twice.bestSteps, 0);

  // A replay of the last attempt runs on a stand-in store: nothing counted.
  test::seconds(*e, 1.05);
  ReplayPlayer::_instance->ReplayLastAttempt();
  ASSERT_TRUE(ReplayPlayer::_instance->playing());
  for (int f = 0; f < 120 && !PlayerController::_instance; ++f) test::frames(*e, 1);
  ASSERT_NE(PlayerController::_instance.get(), nullptr) << "no runner in the replay";
  ASSERT_TRUE(test::runUntilDead(*e)) << "the replay's runner lived on";
  // Meanwhile the screens read the player's own figures (the copy's).
  EXPECT_EQ(Statistics::read(e->store(), 1).deaths, 3);
  ReplayPlayer::_instance->StopReplay();
  test::frames(*e, 2);
  EXPECT_EQ(Statistics::read(e->store(), 1), twice);

  ASSERT_NO_FATAL_FAILURE(playAgain(*e));
  ASSERT_TRUE(test::playWithBot(
      *e, [&] { return PlayerController::_instance && PlayerController::_instance->isMoveCenter; }));
  const LevelStats done = Statistics::read(e->store(), 1);
  EXPECT_EQ(done.attempts, 3);
  EXPECT_EQ(done.finishes, 1);
  EXPECT_EQ(done.bestDiamonds, e->store().getInt(keys::ItemsCountLevel(1)));
  EXPECT_GT(done.bestDiamonds, 0);
  EXPECT_EQ(done.bestSteps, done.steps - twice.steps) << "the best time is the finished run's";
  // About 40 s of game time at 50 steps a second.
  EXPECT_GT(done.bestSteps, 30 * Statistics::kStepsPerSecond);
  EXPECT_LT(done.bestSteps, 60 * Statistics::kStepsPerSecond);
  // Past the finish the runner counts nothing until level 2's start block.
  EXPECT_EQ(Statistics::read(e->store(), 2), LevelStats{});
}

// A run left for the level map (from the pause screen) still counts its
// time; a replay's runner stopped half-way counts none, though the real
// store is back by the time it is removed.
TEST(PlayerStatistics, ARunLeftUnfinishedCountsItsTimeAndAStoppedReplayNone) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  test::seconds(*e, 2);
  PauseMenu::_instance->Pause();
  PauseMenu::_instance->Map();
  test::frames(*e, 2);
  ASSERT_EQ(PlayerController::_instance.get(), nullptr);
  const LevelStats left = Statistics::read(e->store(), 1);
  EXPECT_EQ(left.attempts, 1);
  EXPECT_EQ(left.deaths, 0);
  EXPECT_NEAR(static_cast<double>(left.steps), 2.0 * Statistics::kStepsPerSecond, 3.0);

  ASSERT_TRUE(test::enterLevel(*e, 1));
  ASSERT_TRUE(test::runUntilDead(*e));
  const LevelStats dead = Statistics::read(e->store(), 1);
  test::seconds(*e, 1.05);
  ReplayPlayer::_instance->ReplayLastAttempt();
  for (int f = 0; f < 120 && !PlayerController::_instance; ++f) test::frames(*e, 1);
  ASSERT_NE(PlayerController::_instance.get(), nullptr) << "no runner in the replay";
  test::seconds(*e, 1);
  ReplayPlayer::_instance->StopReplay();
  test::frames(*e, 3);
  EXPECT_EQ(Statistics::read(e->store(), 1), dead);
}

// Over the whole map after a death the level's deaths are marked where
// they happened, the worst spot in the hottest colour; back at the panel
// they are gone.
TEST(PlayerStatistics, TheZoomedOutMapMarksWhereThisLevelsDeathsHappened) {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  ASSERT_TRUE(test::enterLevel(*e, 1));
  ASSERT_TRUE(test::runUntilDead(*e));
  ASSERT_NO_FATAL_FAILURE(playAgain(*e));
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.05);

  DeathHeatMap* heat = test::object(*e, "/GameOverCanvas/GameOverPanel/DeathHeatMap").getComponent<DeathHeatMap>();
  ASSERT_NE(heat, nullptr);
  EXPECT_FALSE(heat->showing()) << "drawn over the panel itself";
  ASSERT_TRUE(test::press(*e, kZoom));
  test::seconds(*e, 1.5);
  ASSERT_TRUE(heat->showing());
  EXPECT_EQ(heat->level(), 1);

  const std::vector<HeatCell> cells = Statistics::heatCells(Statistics::read(e->store(), 1));
  ASSERT_EQ(cells.size(), 1u);
  ASSERT_EQ(cells[0].deaths, 2);
  const eng::Camera* cam = eng::Camera::main(e->scene());
  ASSERT_NE(cam, nullptr);
  // Inside the mark, off its number: the hottest colour.
  const eng::Vec2 at = cam->worldToScreenPoint({cells[0].centre.x, cells[0].centre.y, 0}) + eng::Vec2{-10, -10};
  auto pixel = [&] {
    const eng::FrameImage frame = e->renderer().captureFrame();
    return frame.at(static_cast<int>(at.x), static_cast<int>(at.y));
  };
  auto byte = [](float c) { return static_cast<std::uint8_t>(std::lround(c * 255)); };
  const eng::Rgba hot{byte(DeathHeatMap::kHot.r), byte(DeathHeatMap::kHot.g), byte(DeathHeatMap::kHot.b), 255};
  EXPECT_EQ(pixel(), hot);

  ASSERT_TRUE(test::press(*e, kZoom));
  test::seconds(*e, 0.5);
  EXPECT_FALSE(heat->showing());
  EXPECT_NE(pixel(), hot);
}

std::string fileText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PlayerStatistics, TheScreenFromTheMainMenuPagesTheLevelsReachedAndExports) {
  test::TempDir dir("tapway-stats");
  auto e = test::gameSceneOn(dir.path(), [](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::ValueMaxLevel, 25);
    Statistics::attempt(s, 3);
    Statistics::death(s, 3, {1, 2, 0}, 400);
    Statistics::attempt(s, 22);
    Statistics::finish(s, 22, 9, 3000);
  });
  ASSERT_TRUE(test::press(*e, "/MapCanvas/MenuLevel/MenuButton"));
  test::seconds(*e, 0.6);
  ASSERT_TRUE(test::press(*e, "/MapCanvas/MenuMain/StatisticsButton"));
  test::frames(*e, 2);
  eng::Object& screen = test::object(*e, kScreen);
  ASSERT_TRUE(screen.activeInHierarchy());
  EXPECT_FALSE(test::object(*e, "/MapCanvas/MenuMain").activeSelf());

  // It opens on the page of the highest level reached.
  const StatisticsPlot& plot = *test::object(*e, std::string(kScreen) + "/Plot").getComponent<StatisticsPlot>();
  EXPECT_EQ(test::textOf(*e, std::string(kScreen) + "/Page/Label"), "Levels 21 to 25");
  EXPECT_EQ(plot.first(), 21);
  ASSERT_EQ(plot.levels().size(), 5u);
  EXPECT_EQ(plot.levels()[1], Statistics::read(e->store(), 22));
  EXPECT_EQ(test::textOf(*e, std::string(kScreen) + "/Totals"),
            "Attempts 2   Deaths 1   Finishes 1\nLevels played 2   Time played 1:08");
  ASSERT_TRUE(test::press(*e, std::string(kScreen) + "/Page/Next"));
  EXPECT_EQ(plot.first(), 21) << "no page past the highest level reached";
  ASSERT_TRUE(test::press(*e, std::string(kScreen) + "/Page/Prev"));
  EXPECT_EQ(test::textOf(*e, std::string(kScreen) + "/Page/Label"), "Levels 1 to 20");
  EXPECT_EQ(plot.levels().size(), 20u);
  EXPECT_EQ(plot.levels()[2].deaths, 1);

  ASSERT_TRUE(test::press(*e, std::string(kScreen) + "/ExportButton"));
  EXPECT_EQ(fileText(dir.path() / Statistics::kCsvName), Statistics::csv(e->store(), 145));
  EXPECT_EQ(test::textOf(*e, std::string(kScreen) + "/ExportStatus"), "Saved statistics.csv in the data folder");

  ASSERT_TRUE(test::press(*e, std::string(kScreen) + "/BackButton"));
  EXPECT_FALSE(screen.activeSelf());
  EXPECT_TRUE(test::object(*e, "/MapCanvas/MenuMain").activeSelf());
}

// Where the player can reach the data folder (the desktop) the export
// writes the file there and hands nothing on; where not (a phone's
// browser) the file written is handed to the player as well.
TEST(PlayerStatistics, TheExportHandsTheFileOverWhereTheDataFolderIsOutOfReach) {
  struct Case {
    bool reachable;
    std::size_t handedOver;
    const char* says;
  };
  for (const Case& c : {Case{true, 0, "Saved statistics.csv in the data folder"},
                        Case{false, 1, "Sent statistics.csv to your browser"}}) {
    SCOPED_TRACE(c.reachable);
    test::TempDir dir("tapway-stats-export");
    auto e = test::gameSceneOn(dir.path(), [](eng::Store& s) {
      s.setInt(keys::HelpPanel, 1);
      Statistics::attempt(s, 1);
      Statistics::death(s, 1, {1, 2, 0}, 400);
    });
    auto share = std::make_unique<platform::RecordedShare>(c.reachable);
    const platform::RecordedShare& recorded = *share;
    e->setShare(std::move(share));
    ASSERT_TRUE(test::press(*e, "/MapCanvas/MenuLevel/MenuButton"));
    test::seconds(*e, 0.6);
    ASSERT_TRUE(test::press(*e, "/MapCanvas/MenuMain/StatisticsButton"));
    test::frames(*e, 2);
    ASSERT_TRUE(test::press(*e, std::string(kScreen) + "/ExportButton"));
    const fs::path file = dir.path() / Statistics::kCsvName;
    EXPECT_EQ(fileText(file), Statistics::csv(e->store(), 145));
    EXPECT_EQ(test::textOf(*e, std::string(kScreen) + "/ExportStatus"), c.says);
    ASSERT_EQ(recorded.requests().size(), c.handedOver);
    if (c.handedOver) {
      EXPECT_EQ(recorded.requests()[0].file, file);
      EXPECT_EQ(recorded.requests()[0].type, "text/csv");
    }
  }
}

}  // namespace
}  // namespace tapway
