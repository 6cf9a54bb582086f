// Replays end to end on the real game scene, headless: an attempt played by
// the bot is recorded, played again (from its file, or from the game-over
// panel in the same world) and ends in the same state, while the saved
// progress stays exactly as it was; a replay of other level data is refused
// with a notice to the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "app/autoplay/Autoplayer.h"
#include "core/Prefs.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayFingerprint.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"
#include "flow/UIManager.h"
#include "levels/GameManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"
#include "support/StoreDump.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;

std::string dump(const eng::Store& s) { return test::dumpStore(s); }

std::string where(eng::Vec3 p) {
  std::ostringstream s;
  s.precision(9);
  s << p.x << "," << p.y;
  return s.str();
}

// The game scene headless, its progress kept in `data`, the help panel
// seen (it would freeze the first level).
std::unique_ptr<eng::Engine> game(const fs::path& data) {
  eng::EngineOptions o;
  o.assets = test::assetsDir();
  o.dataDir = data;
  o.seed = 3;
  auto e = std::make_unique<eng::Engine>(o);
  registerGameTypes(e->types());
  e->store().setInt(keys::HelpPanel, 1);
  e->loadSceneNow(std::string(names::kSceneGame));
  test::frames(*e, 1);
  return e;
}

// Steps frames with the bot tapping until `done` holds; false when three
// minutes of game time pass first.
bool playUntil(eng::Engine& e, Autoplayer* bot, const std::function<bool()>& done) {
  for (int f = 0; f < 60 * 180; ++f) {
    if (done()) return true;
    if (bot && bot->shouldTap(e)) e.input().tap();
    test::frames(e, 1);
  }
  return done();
}

class ReplayPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    base::log::setSink([this](base::LogLevel, std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { base::log::setSink({}); }
  std::vector<std::string> lines;
  test::TempDir first{"replay-a"}, second{"replay-b"};
};

TEST_F(ReplayPlay, TheBestRunFromItsFileEndsAsItsAttemptDidAndWritesNothing) {
  // The bot finishes level 1: its run is kept as the level's best run.
  std::string heldAtFinish, runnerAtFinish;
  const fs::path file = first.path() / "replays" / "Level1.tap";
  {
    auto e = game(first.path());
    ASSERT_TRUE(test::enterLevel(*e, 1));
    Autoplayer bot;
    ASSERT_TRUE(playUntil(*e, &bot, [&] { return fs::exists(file); }));
    heldAtFinish = dump(e->store());
    runnerAtFinish = where(PlayerController::_instance->object().position());
  }
  ASSERT_NE(heldAtFinish.find("ItemsCountLevel1="), std::string::npos);
  const Replay best = readReplayFile(file);
  EXPECT_GT(best.diamonds, 0);
  EXPECT_GT(best.taps.size(), 5u);

  // Played in another world, on its own progress: at its last step the
  // stand-in store holds what the attempt's store held, and the runner is
  // where it was.
  auto e = game(second.path());
  const std::string before = dump(e->store());
  // (A first launch's default pick of character 0 is set but not yet saved.)
  const std::size_t pendingBefore = e->store().pendingChanges();
  ReplayPlayer& player = *ReplayPlayer::_instance;
  ASSERT_TRUE(player.play(best, file.string()));
  const ReplayRecorder& recorder = *ReplayRecorder::_instance;
  ASSERT_TRUE(playUntil(*e, nullptr, [&] { return PlayerController::_instance && recorder.steps() >= best.steps; }));
  EXPECT_EQ(dump(*player.standIn()), heldAtFinish);
  EXPECT_EQ(where(PlayerController::_instance->object().position()), runnerAtFinish);

  // It ends a second after its recording; nothing was banked, raised or
  // written, on disk or off it.
  ASSERT_TRUE(playUntil(*e, nullptr, [&] { return !player.playing(); }));
  EXPECT_EQ(dump(e->store()), before);
  EXPECT_EQ(e->store().pendingChanges(), pendingBefore);
  EXPECT_FALSE(fs::exists(second.path() / "replays"));
}

TEST_F(ReplayPlay, TheLastAttemptFromThePanelDiesWhereItDidAndLeavesTheProgressAlone) {
  // The bot clears level 1 and stops tapping: the runner runs on into
  // level 2 and dies at its first turn.
  auto e = game(first.path());
  ASSERT_TRUE(test::enterLevel(*e, 1));
  Autoplayer bot;
  ASSERT_TRUE(playUntil(*e, &bot, [&] { return e->store().getInt(keys::ValuePlayLevel) >= 1; }));
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.5);
  const std::string deathAt = where(GameManager::_instance->pos);
  const std::string progress = dump(e->store());
  ASSERT_TRUE(ReplayRecorder::_instance->lastAttempt());
  EXPECT_EQ(ReplayRecorder::_instance->lastAttempt()->levels, 2);
  const auto bestBytes = fs::file_size(first.path() / "replays" / "Level1.tap");

  // Replay from the panel: the player's taps are ignored meanwhile.
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot6/WatchReplay"));
  ReplayPlayer& player = *ReplayPlayer::_instance;
  ASSERT_TRUE(player.playing());
  EXPECT_TRUE(test::object(*e, "/ReplayCanvas/Bar").activeInHierarchy());
  EXPECT_FALSE(test::object(*e, "/GameOverCanvas/GameOverPanel").activeSelf());
  GameManager::_instance->pos = {};
  for (int f = 0; f < 60 * 180 && player.playing(); ++f) {
    if (f % 7 == 0) e->input().tap();
    test::frames(*e, 1);
  }
  ASSERT_FALSE(player.playing());
  EXPECT_EQ(where(GameManager::_instance->pos), deathAt);
  // What the store would have held: level 1 banked again as before.
  EXPECT_NE(dump(*player.standIn()).find("ValuePlayLevel=1;"), std::string::npos);

  // Back at the panel, the progress exactly as it was and the best run
  // file untouched.
  EXPECT_TRUE(test::object(*e, "/GameOverCanvas/GameOverPanel").activeSelf());
  EXPECT_FALSE(test::object(*e, "/ReplayCanvas/Bar").activeInHierarchy());
  EXPECT_EQ(dump(e->store()), progress);
  EXPECT_EQ(fs::file_size(first.path() / "replays" / "Level1.tap"), bestBytes);
}

// In a window (scene loads spread over frames) the fingerprints an attempt
// needs, at its finish (the level it spawned on) and at its end (every
// level it ran into), are worked out while it plays - the one for after
// the finish before it - so neither frame nor those after the finish pay
// for them; headless nothing is done ahead. Either way the kept run
// carries the fingerprint worked out whole.
TEST_F(ReplayPlay, AWindowWorksOutTheFingerprintsWhileTheLevelIsPlayed) {
  for (const double budgetMs : {0.0, 8.0}) {
    SCOPED_TRACE(budgetMs);
    test::TempDir data("replay-fingerprint");
    const fs::path file = data.path() / "replays" / "Level1.tap";
    auto e = game(data.path());
    ASSERT_TRUE(test::enterLevel(*e, 1));
    e->setSceneLoadBudget(budgetMs);
    const std::string character = UIManager::_instance->playerSpwan->file;
    const ReplayRecorder& recorder = *ReplayRecorder::_instance;
    // Level 1 to its finish, then on into level 2 untapped, to a death there.
    // Known on the frame before the finish.
    bool knownAtFinish = false, nextKnownAtFinish = false, knownAtEnd = false;
    Autoplayer bot;
    ASSERT_TRUE(playUntil(*e, &bot, [&] {
      if (PlayerController::_instance && PlayerController::_instance->finishedLevels() > 0) return true;
      knownAtFinish = recorder.fingerprintKnown(1, 1, character);
      nextKnownAtFinish = recorder.fingerprintKnown(1, 2, character);
      return false;
    }));
    ASSERT_TRUE(playUntil(*e, nullptr, [&] {
      if (!PlayerController::_instance) return true;
      knownAtEnd = recorder.fingerprintKnown(1, 2, character);
      return false;
    }));
    test::frames(*e, 1);  // the recorder sees the runner gone
    EXPECT_EQ(knownAtFinish, budgetMs > 0);
    EXPECT_EQ(nextKnownAtFinish, budgetMs > 0);
    EXPECT_EQ(knownAtEnd, budgetMs > 0);
    EXPECT_EQ(readReplayFile(file).fingerprint, replayFingerprint(*e, 1, 1, character));
    ASSERT_TRUE(recorder.lastAttempt());
    EXPECT_EQ(recorder.lastAttempt()->levels, 2);
    EXPECT_EQ(recorder.lastAttempt()->fingerprint, replayFingerprint(*e, 1, 2, character));
  }
}

// In a window the best run is made on the finish frame and kept on later
// frames, 8 apart (the kept file read, the run encoded, written, renamed),
// so neither the finish frame nor any one after it pays for the whole;
// headless it is written on the finish frame.
// Either way the same play keeps the same bytes, and a scene that ends
// before the write is due keeps it as it goes.
TEST_F(ReplayPlay, AWindowKeepsTheBestRunOnTheFramesAfterTheFinish) {
  struct Case {
    double budgetMs;
    int framesLate;   // after the finish frame, the file written
    bool endsScene;   // the scene is left on the finish frame
  };
  std::string headlessBytes;
  for (const Case c : {Case{0.0, 0, false}, Case{8.0, 32, false}, Case{8.0, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.budgetMs << (c.endsScene ? " ends the scene" : ""));
    test::TempDir data("replay-best-later");
    const fs::path file = data.path() / "replays" / "Level1.tap";
    auto e = game(data.path());
    ASSERT_TRUE(test::enterLevel(*e, 1));
    e->setSceneLoadBudget(c.budgetMs);
    Autoplayer bot;
    const std::uint64_t written = ReplayRecorder::bestRunsWritten();
    ASSERT_TRUE(playUntil(*e, &bot, [&] { return PlayerController::_instance && PlayerController::_instance->finishedLevels() > 0; }));
    if (c.endsScene) {
      ASSERT_TRUE(ReplayRecorder::_instance->bestRunPending());
      e->loadSceneNow(std::string(names::kSceneMenu));
    }
    int late = 0;
    while (!fs::exists(file) && late < 40) {
      test::frames(*e, 1);
      ++late;
    }
    EXPECT_EQ(late, c.framesLate);
    ASSERT_TRUE(fs::exists(file));
    // The level map's listing of the kept runs, taken ahead, is out of date.
    EXPECT_EQ(ReplayRecorder::bestRunsWritten(), written + 1) << "a best run written is counted, whichever way";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (headlessBytes.empty())
      headlessBytes = bytes;
    else
      EXPECT_EQ(bytes, headlessBytes);
  }
}

TEST_F(ReplayPlay, AReplayOfOtherLevelDataIsRefusedWithANotice) {
  auto e = game(first.path());
  ASSERT_TRUE(test::enterLevel(*e, 1));
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.5);
  ASSERT_TRUE(ReplayRecorder::_instance->lastAttempt());
  const Replay last = *ReplayRecorder::_instance->lastAttempt();
  Replay changedData = last;
  changedData.fingerprint ^= 1;
  Replay unknownLevel = last;
  unknownLevel.level = 9999;
  const std::string progress = dump(e->store());
  for (const Replay* r : {&changedData, &unknownLevel}) {
    lines.clear();
    ReplayPlayer& player = *ReplayPlayer::_instance;
    EXPECT_FALSE(player.play(*r, "replays/Level1.tap"));
    test::frames(*e, 10);
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(PlayerController::_instance);
    EXPECT_TRUE(test::object(*e, "/ReplayCanvas/Notice").activeInHierarchy());
    EXPECT_EQ(player.noticeText->text(), ReplayPlayer::kOtherLevelData);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("replays/Level1.tap"), std::string::npos) << lines[0];
    EXPECT_TRUE(test::object(*e, "/GameOverCanvas/GameOverPanel").activeSelf());
    EXPECT_EQ(dump(e->store()), progress);
  }
  // The notice goes after a while.
  test::seconds(*e, ReplayPlayer::_instance->noticeSeconds + 0.1);
  EXPECT_FALSE(test::object(*e, "/ReplayCanvas/Notice").activeInHierarchy());
}

}  // namespace
}  // namespace tapway
