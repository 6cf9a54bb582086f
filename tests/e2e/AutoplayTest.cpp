// The game end to end: the bot plays the real "Game" scene headless, and a
// recorded run replays to the same final state.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "app/GameTypes.h"
#include "app/autoplay/Autoplayer.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/store/Store.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"
#include "support/StoreDump.h"
#include "support/TestEngine.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct PlayRun {
  std::vector<std::uint64_t> taps;  // frames (Time::frameCount) that had a tap
  std::string store;                // every key=value, sorted
  std::string runner;               // final runner position, or "gone"
  std::uint64_t frames = 0;
  int level1Diamonds = -1, level2Diamonds = -1;
};

int diamondsOf(eng::Scene& scene, const char* level) {
  eng::Object* root = scene.find(level);
  eng::Object* d = root ? root->findChild("Diamond") : nullptr;
  return d ? static_cast<int>(d->childCount()) : -1;
}

// Plays until `done` holds or `maxFrames` pass. With `replay`, taps exactly
// on those frames; otherwise the bot decides and its taps are recorded.
PlayRun play(std::uint64_t seed, const std::vector<std::uint64_t>* replay, std::uint64_t maxFrames,
             const std::function<bool(eng::Engine&)>& done) {
  auto engine = tapway::test::makeEngine(tapway::test::assetsDir(), seed);
  tapway::registerGameTypes(engine->types());
  EXPECT_TRUE(tapway::test::enterLevel(*engine, 1));
  tapway::Autoplayer bot;
  PlayRun run;
  while (engine->time().frameCount < maxFrames && !done(*engine)) {
    const std::uint64_t next = engine->time().frameCount + 1;
    bool tap = replay ? std::binary_search(replay->begin(), replay->end(), next) : bot.shouldTap(*engine);
    if (tap) {
      engine->input().tap();
      run.taps.push_back(next);
    }
    engine->frame(kFrame);
    if (run.level1Diamonds < 0) run.level1Diamonds = diamondsOf(engine->scene(), "Level1");
    if (run.level2Diamonds < 0) run.level2Diamonds = diamondsOf(engine->scene(), "Level2");
  }
  run.frames = engine->time().frameCount;
  run.store = tapway::test::dumpStore(engine->store());
  if (auto* r = tapway::PlayerController::_instance.get()) {
    eng::Vec3 p = r->object().position();
    std::ostringstream s;
    s.precision(9);
    s << p.x << "," << p.y;
    run.runner = s.str();
  } else {
    run.runner = "gone";
  }
  return run;
}

bool finishedLevels(eng::Engine& e, int n) { return e.store().getInt(tapway::keys::ValuePlayLevel) >= n; }

TEST(Autoplay, FinishesLevelsOneAndTwoCollectingEveryDiamond) {
  // Three minutes of game time is far more than both levels need.
  PlayRun run = play(1, nullptr, 60 * 180, [](eng::Engine& e) { return finishedLevels(e, 2); });
  ASSERT_GT(run.level1Diamonds, 0);
  ASSERT_GT(run.level2Diamonds, 0);
  // HelpPanel: the help panel counts as seen, so that it does not freeze
  // the game. Check and Choosed0: the first launch picks character 0.
  const std::string expected =
      "Check=1;Choosed0=1;DiamondTotal=" + std::to_string(run.level1Diamonds + run.level2Diamonds) + ";" +
      "HelpPanel=1;" + "ItemsCountLevel1=" + std::to_string(run.level1Diamonds) + ";" +
      "ItemsCountLevel2=" + std::to_string(run.level2Diamonds) + ";" +
      "ItemsLevel1=True;ItemsLevel2=True;ValueMaxLevel=2;ValuePlayLevel=2;";
  RecordProperty("frames", std::to_string(run.frames));
  RecordProperty("taps", std::to_string(run.taps.size()));
  EXPECT_EQ(run.store, expected) << "after " << run.frames << " frames and " << run.taps.size() << " taps";
}

TEST(Autoplay, SameSeedAndSameTapFramesGiveTheSameFinalState) {
  // Part-way into level 2, with the runner still running.
  auto until = [](eng::Engine& e) {
    return finishedLevels(e, 1) && e.time().frameCount > 0 && e.store().getInt(tapway::keys::ValueMaxLevel) >= 2;
  };
  PlayRun first = play(7, nullptr, 60 * 120, until);
  ASSERT_FALSE(first.taps.empty());
  PlayRun again = play(7, &first.taps, first.frames, [](eng::Engine&) { return false; });
  EXPECT_EQ(again.frames, first.frames);
  EXPECT_EQ(again.taps, first.taps);
  EXPECT_EQ(again.store, first.store);
  EXPECT_EQ(again.runner, first.runner);
}

}  // namespace
