// The level map's play marks when the title has readied them behind itself
// (a window's load budget: the kept runs listed while the game scene is
// built) are the marks a fresh listing gives, a best run written after
// that listing included.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/GameTypes.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/ObjectDef.h"
#include "engine/Resources.h"
#include "engine/store/Store.h"
#include "levels/LevelManager.h"
#include "replay/BestRunMarks.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayRecorder.h"
#include "support/GameFlow.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;

void progress(eng::Store& s) {
  s.setInt(keys::HelpPanel, 1);
  s.setInt(keys::ValueMaxLevel, 4);
}

// The levels whose entry shows its play mark.
std::set<int> marked() {
  std::set<int> levels;
  const LevelManager& map = *LevelManager::_instance;
  for (int n = 1; n <= static_cast<int>(map.Level.size()); ++n) {
    const eng::Object* mark = map.entry(n)->findChild(BestRunMarks::kChildWatch);
    if (mark && mark->activeInHierarchy()) levels.insert(n);
  }
  return levels;
}

fs::path runFile(const fs::path& data, int level) { return data / "replays" / ("Level" + std::to_string(level) + ".tap"); }

TEST(BestRunMarks, ReadiedBehindTheTitleTheyAreWhatAFreshListingGivesARunWrittenSinceIncluded) {
  Replay run;
  struct Case {
    const char* what;
    bool writtenSince;  // level 3's run, after the listing and before the map shows
    std::set<int> marks;
  };
  for (const Case& c : {Case{"nothing written since", false, {1, 2}}, Case{"a run written since", true, {1, 2, 3}}}) {
    SCOPED_TRACE(c.what);
    test::TempDir data{"best-run-marks"};
    for (int level : {1, 2, 9}) writeReplayFile(runFile(data.path(), level), run);  // 9: not open yet
    std::set<int> readied;
    {
      eng::EngineOptions o;
      o.assets = test::assetsDir();
      o.dataDir = data.path();
      eng::Engine e(o);
      registerGameTypes(e.types());
      progress(e.store());
      e.loadSceneNow(std::string(names::kSceneMenu));
      e.setSceneLoadBudget(1e-9);  // a share a frame
      int frames = 0;
      for (; !e.sceneLoadBuilt() && frames < 20000; ++frames) e.frame(1.0 / 60.0);
      ASSERT_TRUE(e.sceneLoadBuilt()) << "the title prepares and readies the game scene";
      EXPECT_TRUE(e.resources().cached<eng::ObjectDef>("Prefabs/WatchMark")) << "the mark's template is loaded ahead";
      if (c.writtenSince) {
        ASSERT_TRUE(ReplayRecorder::writeBestRun(runFile(data.path(), 3), run));
      }
      ASSERT_TRUE(test::press(e, "/Canvas/PlayButton"));
      ASSERT_EQ(e.scene().name(), names::kSceneGame);
      test::frames(e, 1);
      readied = marked();
    }
    EXPECT_EQ(readied, c.marks);
    auto fresh = test::gameSceneOn(data.path(), progress);
    EXPECT_EQ(marked(), readied) << "a fresh listing";
  }
}

}  // namespace
}  // namespace tapway
