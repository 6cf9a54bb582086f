// Racing and watching a level's kept best run on the real game scene,
// headless. The bot keeps a best run of level 1 once (the poses its runner
// showed after each physics step are noted on the way); other worlds then
// race it as a ghost or watch it from the level map.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/autoplay/Autoplayer.h"
#include "base/Log.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "replay/GhostRunner.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"
#include "support/GameFlow.h"
#include "support/StoreDump.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;

const std::string kEntries = "/MapCanvas/MenuLevel/levelPanel/Content/Page0/Entries/";

struct KeptRun {
  test::TempDir dir{"ghost-best"};
  Replay best;
  // The live runner's pose after the last frame that ended on each step.
  std::map<std::uint32_t, GhostPose> seen;
};

// Played once for every test here: the bot finishes level 1.
const KeptRun& keptRun() {
  static KeptRun* run = [] {
    auto* r = new KeptRun;
    auto e = test::gameSceneOn(r->dir.path(), [](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
    EXPECT_TRUE(test::enterLevel(*e, 1));
    const fs::path file = r->dir.path() / "replays" / "Level1.tap";
    Autoplayer bot;
    for (int f = 0; f < 60 * 180 && !fs::exists(file); ++f) {
      if (bot.shouldTap(*e)) e->input().tap();
      test::frames(*e, 1);
      if (PlayerController* live = PlayerController::_instance.get())
        r->seen[ReplayRecorder::_instance->steps()] = ReplayRecorder::poseOf(live->object());
    }
    r->best = readReplayFile(file);
    return r;
  }();
  return *run;
}

void copyBestRun(const fs::path& to, const Replay& run) { writeReplayFile(to / "replays" / "Level1.tap", run); }

std::unique_ptr<eng::Engine> world(const fs::path& data, bool ghostOn) {
  return test::gameSceneOn(data, [&](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::OptGhost, ghostOn ? 1 : 0);
  });
}

int activeDiamonds(eng::Engine& e) {
  eng::Object* level = e.scene().find(names::levelString(1));
  eng::Object* diamonds = level ? level->findChild(names::kChildDiamond) : nullptr;
  int n = 0;
  for (std::size_t i = 0; diamonds && i < diamonds->childCount(); ++i) n += diamonds->child(i)->activeSelf();
  return n;
}

bool markShown(eng::Engine& e, int level) {
  const eng::Object* mark = e.scene().findPathAny(kEntries + "Entry" + std::to_string(level) + "/Watch");
  return mark && mark->activeInHierarchy();
}

class GhostRace : public ::testing::Test {
 protected:
  void SetUp() override {
    base::log::setSink([this](base::LogLevel, std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { base::log::setSink({}); }
  std::vector<std::string> lines;
  test::TempDir data{"ghost-race"};
};

TEST_F(GhostRace, TheGhostRunsTheBestRunStepForStepAndTouchesNothing) {
  const KeptRun& kept = keptRun();
  ASSERT_FALSE(kept.best.path.empty());
  ASSERT_GT(kept.best.diamonds, 0);
  copyBestRun(data.path(), kept.best);
  auto e = world(data.path(), true);
  ASSERT_TRUE(test::enterLevel(*e, 1));
  PlayerController* live = PlayerController::_instance.get();
  const std::string progress = test::dumpStore(e->store());
  const int diamonds = activeDiamonds(*e);
  ASSERT_GT(diamonds, 0);
  const GhostRunner& racer = *GhostRunner::_instance;
  const ReplayRecorder& recorder = *ReplayRecorder::_instance;

  // The live runner stands on the start block while the ghost runs the
  // whole best run past the diamonds to the finish.
  int compared = 0;
  std::uint32_t lastStep = 0;
  for (int f = 0; f < 60 * 180 && recorder.steps() < kept.best.path.size() + 5; ++f) {
    live->SpeedUp = 0;
    test::frames(*e, 1);
    ASSERT_EQ(PlayerController::_instance.get(), live) << "the ghost is never the live runner";
    const std::uint32_t step = recorder.steps();
    const eng::Object* ghost = racer.ghost();
    if (step >= kept.best.path.size()) {
      EXPECT_FALSE(ghost && ghost->activeSelf()) << "past its last step, at step " << step;
      continue;
    }
    ASSERT_TRUE(ghost && ghost->activeInHierarchy()) << "at step " << step;
    lastStep = step;
    if (auto it = kept.seen.find(step); it != kept.seen.end() && step + 1 < kept.best.path.size()) {
      const GhostPose want = it->second;
      const eng::Vec3 at = ghost->position();
      EXPECT_NEAR(at.x, want.x, 1e-4) << "step " << step;
      EXPECT_NEAR(at.y, want.y, 1e-4) << "step " << step;
      EXPECT_NEAR(std::fmod(ghost->eulerAngles().z - want.angle + 540.0f, 360.0f) - 180.0f, 0, 1e-2) << step;
      EXPECT_NEAR(ghost->lossyScale().x, want.sx, 1e-4) << "step " << step;
      EXPECT_NEAR(ghost->lossyScale().y, want.sy, 1e-4) << "step " << step;
      ++compared;
    }
    // Standing still (where the best run was a step or two in), the player
    // falls behind by every step the ghost runs.
    const std::int64_t stands = racer.gapSteps() + static_cast<std::int64_t>(step);
    EXPECT_TRUE(stands >= 0 && stands <= 3) << "matched at step " << stands << ", at step " << step;
  }
  EXPECT_GE(lastStep + 1, kept.best.path.size() - 1) << "the ghost ran to its end";
  EXPECT_GT(compared, static_cast<int>(kept.best.path.size()) / 2);
  EXPECT_FALSE(racer.ghost());
  EXPECT_FALSE(test::object(*e, "/ReplayCanvas/Gap").activeSelf());

  // It collected nothing, met no finish, and nothing was written.
  EXPECT_EQ(activeDiamonds(*e), diamonds);
  EXPECT_EQ(live->CountItemsEated, 0);
  EXPECT_EQ(live->finishedLevels(), 0);
  EXPECT_EQ(test::dumpStore(e->store()), progress);
}

TEST_F(GhostRace, TheGapCounterSaysHowFarAheadOrBehindThePlayerIs) {
  const KeptRun& kept = keptRun();
  copyBestRun(data.path(), kept.best);
  auto e = world(data.path(), true);
  ASSERT_TRUE(test::enterLevel(*e, 1));
  GhostRunner& racer = *GhostRunner::_instance;
  ASSERT_TRUE(racer.racing());
  // Where the best run was at step 100, seen at steps 80, 100 and 130.
  const GhostPose at = kept.best.path.at(100);
  struct Case {
    std::uint32_t step;
    const char* shows;
  };
  for (const Case c : {Case{80, "Ghost +0.4 s"}, Case{100, "Ghost 0.0 s"}, Case{130, "Ghost -0.6 s"}}) {
    racer.follow(c.step, at.x, at.y);
    EXPECT_EQ(test::textOf(*e, "/ReplayCanvas/Gap/Text"), c.shows) << "at step " << c.step;
  }
}

TEST_F(GhostRace, TheGhostGoesWithTheLiveRunner) {
  copyBestRun(data.path(), keptRun().best);
  auto e = world(data.path(), true);
  ASSERT_TRUE(test::enterLevel(*e, 1));
  ASSERT_TRUE(GhostRunner::_instance->ghost());
  // Untapped, the live runner dies at the first corner; the ghost turns
  // there and would run on.
  ASSERT_TRUE(test::runUntilDead(*e));
  test::frames(*e, 1);
  EXPECT_FALSE(GhostRunner::_instance->ghost());
  EXPECT_FALSE(GhostRunner::_instance->racing());
  EXPECT_FALSE(test::object(*e, "/ReplayCanvas/Gap").activeSelf());
}

TEST_F(GhostRace, NoGhostWithoutTheOptionOrWithoutABestRunThatCanBeRaced) {
  const KeptRun& kept = keptRun();
  Replay otherData = kept.best;
  otherData.fingerprint ^= 1;
  Replay noPath = kept.best;
  noPath.path.clear();
  Replay otherLevel = kept.best;  // a level 2 run in level 1's place
  otherLevel.level = 2;
  struct Case {
    const char* what;
    bool option;
    const Replay* file;  // none written when null
    const char* logged;  // a line that says why, when one is due
  };
  const Case cases[] = {
      {"the option off", false, &kept.best, nullptr},
      {"no best run kept", true, nullptr, nullptr},
      {"a best run of other level data", true, &otherData, "other level data"},
      {"a best run without a path", true, &noPath, "keeps no path"},
      {"another level's run in the level's file", true, &otherLevel, "holds a run of level 2"},
  };
  for (const Case& c : cases) {
    test::TempDir dir("ghost-none");
    if (c.file) copyBestRun(dir.path(), *c.file);
    auto e = world(dir.path(), c.option);
    lines.clear();
    ASSERT_TRUE(test::enterLevel(*e, 1)) << c.what;
    test::frames(*e, 30);
    EXPECT_FALSE(GhostRunner::_instance->ghost()) << c.what;
    EXPECT_FALSE(test::object(*e, "/ReplayCanvas/Gap").activeSelf()) << c.what;
    bool said = false;
    for (const std::string& l : lines) said = said || (c.logged && l.find(c.logged) != std::string::npos);
    EXPECT_EQ(said, c.logged != nullptr) << c.what;
  }
}

TEST_F(GhostRace, ABestRunWatchedFromTheMapPlaysAndWritesNoKey) {
  const KeptRun& kept = keptRun();
  copyBestRun(data.path(), kept.best);
  // A run kept for a level not yet open shows no mark.
  writeReplayFile(data.path() / "replays" / "Level2.tap", kept.best);
  auto e = world(data.path(), true);
  EXPECT_TRUE(markShown(*e, 1));
  EXPECT_FALSE(markShown(*e, 2));
  EXPECT_FALSE(markShown(*e, 3));
  const std::string before = test::dumpStoreAndRecords(e->store());
  const std::size_t pendingBefore = e->store().pendingChanges();

  ASSERT_TRUE(test::press(*e, kEntries + "Entry1/Watch"));
  ReplayPlayer& player = *ReplayPlayer::_instance;
  ASSERT_TRUE(player.playing());
  EXPECT_FALSE(LevelManager::_instance->Canvas2->activeSelf());
  EXPECT_TRUE(test::object(*e, "/ReplayCanvas/Bar").activeInHierarchy());
  // It plays to the finish (the runner with the run's diamonds), with no
  // ghost beside it, then hands back to the map.
  bool finished = false;
  for (int f = 0; f < 60 * 180 && player.playing(); ++f) {
    test::frames(*e, 1);
    if (PlayerController* r = PlayerController::_instance.get()) finished = finished || r->finishedLevels() > 0;
    EXPECT_FALSE(GhostRunner::_instance->ghost());
  }
  ASSERT_FALSE(player.playing());
  EXPECT_TRUE(finished) << "the best run reached its finish";
  EXPECT_TRUE(LevelManager::_instance->Canvas2->activeSelf());
  EXPECT_FALSE(test::object(*e, "/ReplayCanvas/Bar").activeInHierarchy());
  EXPECT_FALSE(PlayerController::_instance);
  EXPECT_EQ(e->scene().find(names::levelString(1)), nullptr) << "no level left under the map";
  EXPECT_TRUE(markShown(*e, 1));
  EXPECT_EQ(test::dumpStoreAndRecords(e->store()), before);
  EXPECT_EQ(e->store().pendingChanges(), pendingBefore);
}

TEST_F(GhostRace, ABestRunThatCannotPlayIsRefusedWithANotice) {
  const KeptRun& kept = keptRun();
  Replay otherData = kept.best;
  otherData.fingerprint ^= 1;
  struct Case {
    const char* what;
    bool damaged;
    const char* shows;
  };
  const Case cases[] = {
      {"recorded on other level data", false, ReplayPlayer::kOtherLevelData.data()},
      {"damaged", true, "The best run in replays/Level1.tap is damaged and cannot be played."},
  };
  for (const Case& c : cases) {
    test::TempDir dir("ghost-refused");
    copyBestRun(dir.path(), otherData);
    if (c.damaged) dir.write("replays/Level1.tap", "TPRY\x02garbage");
    auto e = world(dir.path(), false);
    const std::string before = test::dumpStoreAndRecords(e->store());
    lines.clear();
    ASSERT_TRUE(test::press(*e, kEntries + "Entry1/Watch")) << c.what;
    test::frames(*e, 10);
    EXPECT_FALSE(ReplayPlayer::_instance->playing()) << c.what;
    EXPECT_FALSE(PlayerController::_instance) << c.what;
    EXPECT_TRUE(LevelManager::_instance->Canvas2->activeSelf()) << c.what;
    EXPECT_TRUE(test::object(*e, "/ReplayCanvas/Notice").activeInHierarchy()) << c.what;
    EXPECT_EQ(ReplayPlayer::_instance->noticeText->text(), c.shows) << c.what;
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find("Level1.tap"), std::string::npos) << lines[0];
    EXPECT_EQ(test::dumpStoreAndRecords(e->store()), before) << c.what;
  }
}

}  // namespace
}  // namespace tapway
