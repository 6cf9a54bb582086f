// Scene loads spread over frames (a window's load budget): the scene before
// plays on until the new one is built, which then takes over in one frame;
// what it builds is what a load at once builds; an object's assets (a
// template's own first) are loaded one a share ahead of it; a refused file or a load
// given up leaves nothing behind; the title prepares the game scene so that
// Play opens it in the frame it is pressed. Without a budget a load happens
// whole at the end of the frame that asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/GameTypes.h"
#include "core/SceneContract.h"
#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "engine/Handle.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "support/GameFlow.h"
#include "support/SoundManagerJson.h"
#include "support/TestEngine.h"

namespace {

using tapway::test::TempDir;

// What happened to the probes, in order: "awake B1", "start B1",
// "update A", "destroy A"...
std::vector<std::string> g_events;

struct Probe : eng::Component {
  std::string id;
  eng::ObjectRef other;
  std::string load;  // a scene to ask for in the next update
  bool sawOther = false;
  static void describe(eng::TypeBuilder<Probe>& b) {
    b.field("id", &Probe::id);
    b.field("other", &Probe::other);
  }
  void awake() override {
    sawOther = static_cast<bool>(other);
    g_events.push_back("awake " + id);
  }
  void start() override { g_events.push_back("start " + id); }
  void update() override {
    g_events.push_back("update " + id);
    if (!load.empty()) engine().loadScene(std::exchange(load, std::string()));
  }
  void onDestroy() override { g_events.push_back("destroy " + id); }
};

class SceneLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    dir.write("Scenes/A.json", R"({"name": "A", "objects": [{"name": "Old", "components": [{"type": "Probe", "id": "A"}]}]})");
    std::string objects;
    for (int i = 1; i <= 6; ++i)
      objects += std::string(i > 1 ? "," : "") + R"({"name": "N)" + std::to_string(i) +
                 R"(", "children": [{"name": "Leaf"}], "components": [{"type": "Probe", "id": "B)" + std::to_string(i) +
                 R"(", "other": "/N6/Leaf"}]})";
    dir.write("Scenes/B.json", R"({"name": "B", "objects": [)" + objects + "]}");
    dir.write("Scenes/Bad.json", R"({"name": "Bad", "objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    engine = tapway::test::makeEngine(dir.path());
    engine->types().add<Probe>("Probe");
    engine->loadSceneNow("A");
    frame();
    g_events.clear();
  }
  void frame() { engine->frame(1.0 / 60.0); }
  // The probe of scene A asks for `scene` during the next frame.
  void askFor(const std::string& scene) {
    engine->scene().findComponent<Probe>()->load = scene;
    frame();
  }
  // Frames until the scene is `name` (or `most` frames): how many it took.
  int framesUntil(const std::string& name, int most = 1000) {
    int n = 0;
    while (engine->scene().name() != name && n < most) {
      frame();
      ++n;
    }
    return n;
  }
  static int count(const std::string& prefix) {
    int n = 0;
    for (const auto& e : g_events) n += e.rfind(prefix, 0) == 0;
    return n;
  }
  TempDir dir;
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(SceneLoadTest, WithoutABudgetALoadHappensWholeAtTheEndOfTheFrameThatAsks) {
  askFor("B");
  EXPECT_EQ(engine->scene().name(), "B");
  EXPECT_EQ(count("update A"), 1);
  EXPECT_EQ(count("awake B"), 6);
  engine->prepareScene("A");
  EXPECT_EQ(engine->sceneLoading(), nullptr) << "nothing is prepared without a budget";
}

TEST_F(SceneLoadTest, ASpreadLoadKeepsTheOldScenePlayingThenSwapsInOneFrame) {
  // A budget too small for more than one share: a share per frame.
  engine->setSceneLoadBudget(1e-9);
  askFor("B");
  const int frames = framesUntil("B");
  ASSERT_EQ(engine->scene().name(), "B");
  EXPECT_GT(frames, 12) << "six objects and their leaves are built a share per frame";
  // The old scene played on every frame until the swap (and in the one
  // that asked); nothing of the new one woke before the old one went, and
  // then all of it at once.
  EXPECT_EQ(count("update A"), frames + 1);
  const auto destroyed = std::find(g_events.begin(), g_events.end(), "destroy A");
  ASSERT_NE(destroyed, g_events.end());
  EXPECT_EQ(std::count_if(g_events.begin(), destroyed, [](const std::string& e) { return e.rfind("awake B", 0) == 0; }),
            0);
  EXPECT_EQ(count("awake B"), 6);
  EXPECT_EQ(count("start B"), 0) << "first activations come in the next frame, as after any load";
  for (eng::Object* root : engine->scene().roots()) EXPECT_TRUE(root->getComponent<Probe>()->sawOther);
  frame();
  EXPECT_EQ(count("start B"), 6);
  EXPECT_EQ(engine->sceneLoading(), nullptr);
}

TEST_F(SceneLoadTest, ARefusedFileOrALoadGivenUpLeavesTheSceneAndNothingBehind) {
  engine->setSceneLoadBudget(1e-9);
  const std::size_t live = eng::objtable::liveCount();
  askFor("Bad");
  EXPECT_EQ(framesUntil("Bad", 200), 200);
  EXPECT_EQ(engine->scene().name(), "A");
  EXPECT_EQ(engine->sceneLoading(), nullptr) << "the refused load is given up";

  // B half built, then A's probe asks for A again: B goes without a hook.
  askFor("B");
  for (int i = 0; i < 100 && eng::objtable::liveCount() < live + 3; ++i) frame();
  ASSERT_GE(eng::objtable::liveCount(), live + 3) << "B's first objects are built";
  ASSERT_NE(engine->scene().name(), "B");
  askFor("A");
  framesUntil("never", 50);
  EXPECT_EQ(count("awake B") + count("destroy B"), 0);
  EXPECT_EQ(engine->scene().name(), "A");
  EXPECT_EQ(eng::objtable::liveCount(), live);

  // A prepared scene is given up with the engine.
  engine->prepareScene("B");
  for (int i = 0; i < 100 && eng::objtable::liveCount() < live + 3; ++i) frame();
  ASSERT_GE(eng::objtable::liveCount(), live + 3);
  engine.reset();
  EXPECT_EQ(count("awake B") + count("destroy B"), 0);
}

TEST_F(SceneLoadTest, APreparedSceneIsBuiltBehindTheOldOneAndTakesOverInTheFrameItIsAskedFor) {
  engine->setSceneLoadBudget(1e-9);
  engine->prepareScene("B");
  engine->prepareScene("Bad");  // one at a time: the first stays
  int frames = 0;
  while (!engine->sceneLoadBuilt() && frames < 1000) {
    frame();
    ++frames;
  }
  ASSERT_TRUE(engine->sceneLoadBuilt());
  ASSERT_EQ(*engine->sceneLoading(), "B");
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(engine->scene().name(), "A") << "prepared, not asked for";
  EXPECT_EQ(count("awake B"), 0);
  askFor("B");
  EXPECT_EQ(engine->scene().name(), "B");
  EXPECT_EQ(count("awake B"), 6);
}

TEST_F(SceneLoadTest, APreparedScenesReadierSeesItBuiltAndAsleepAndRunsAShareAtATimeBeforeItIsDone) {
  engine->setSceneLoadBudget(1e-9);
  struct Case {
    const char* what;
    bool throws;
    int calls;  // until built
  };
  for (const Case c : {Case{"a readier done at its third call", false, 3}, Case{"a readier that throws", true, 1}}) {
    g_events.clear();
    int calls = 0;
    std::size_t objects = 0;
    int awake = -1;
    engine->prepareScene("B", [&](eng::Scene& built) {
      ++calls;
      objects = built.objectCount();
      awake = count("awake B");
      if (c.throws) throw std::runtime_error("no font");
      return calls == c.calls;
    });
    int frames = 0;
    for (; !engine->sceneLoadBuilt() && frames < 1000; ++frames) {
      EXPECT_LE(calls, c.calls) << c.what;
      frame();
    }
    ASSERT_TRUE(engine->sceneLoadBuilt()) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what << ": one call a share (a share a frame here)";
    EXPECT_EQ(objects, 12u) << c.what << ": every object built first";
    EXPECT_EQ(awake, 0) << c.what << ": none woken";
    askFor("B");
    EXPECT_EQ(engine->scene().name(), "B") << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
    engine->loadSceneNow("A");
  }
}

// Every object, with its state and every field of every component as the
// scenarios print them.
std::vector<std::string> describeScene(eng::Engine& e) {
  std::vector<std::string> out;
  std::vector<eng::Object*> stack(e.scene().roots().rbegin(), e.scene().roots().rend());
  while (!stack.empty()) {
    eng::Object* o = stack.back();
    stack.pop_back();
    std::string line = o->path() + (o->activeSelf() ? " on " : " off ") + o->tag() + " " + std::to_string(o->layer());
    for (const auto& c : o->components()) {
      line += " | " + c->type().name;
      for (const auto& f : c->type().fields) line += " " + f.name + "=" + f.print(*c);
    }
    out.push_back(line);
    stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
  }
  return out;
}

TEST(SceneLoadGame, TheGameSceneInSharesIsTheGameSceneAtOnceAndTheTitlePreparesIt) {
  auto atOnce = tapway::test::makeEngine();
  tapway::registerGameTypes(atOnce->types());
  atOnce->loadSceneNow(std::string(tapway::names::kSceneGame));

  auto spread = tapway::test::makeEngine();
  tapway::registerGameTypes(spread->types());
  spread->loadSceneNow(std::string(tapway::names::kSceneMenu));
  spread->setSceneLoadBudget(1e-9);
  int frames = 0;
  for (; !spread->sceneLoadBuilt() && frames < 20000; ++frames) spread->frame(1.0 / 60.0);
  ASSERT_TRUE(spread->sceneLoadBuilt()) << "the title prepares the game scene";
  EXPECT_EQ(*spread->sceneLoading(), tapway::names::kSceneGame);
  EXPECT_GT(frames, 1000) << "over half a megabyte of text and 1500 objects, a share per frame";
  EXPECT_EQ(spread->scene().name(), tapway::names::kSceneMenu);

  // Down in one frame, up (the press) in the next, at whose end it opens.
  ASSERT_TRUE(tapway::test::press(*spread, "/Canvas/PlayButton"));
  ASSERT_EQ(spread->scene().name(), tapway::names::kSceneGame) << "Play opens it in the frame it is pressed";
  EXPECT_EQ(describeScene(*spread), describeScene(*atOnce));
}

// A scene of the game's managers: a character template and the snail's
// behind the UI's fields, and the sound manager's thirteen clips and list
// of five; `more` adds objects.
std::string managersScene(const std::string& uiFields, const std::string& more = "") {
  return std::string(R"({"name": "Managers", "objects": [{"name": "UI", "components": [{"type": "UIManager", )") +
         uiFields + "}]}," + tapway::test::kSoundManagerObjects + more + "]}";
}

TEST(SceneReaderAssets, AnObjectsAssetsLoadOneAShareATemplatesOwnBeforeIt) {
  auto engine = tapway::test::makeEngine();
  tapway::registerGameTypes(engine->types());
  eng::Resources& res = engine->resources();
  // The death marker's template names the sprite its own renderer names
  // again after it: the sprite still comes before the template.
  const std::string text =
      managersScene(R"("playerSpwan": "Prefabs/Character/0", "playerSpawnSnail": "Prefabs/Character/OcSen")",
                    R"(, {"name": "Mark", "template": "Prefabs/XDead",
                          "components": [{"type": "SpriteRenderer", "sprite": "Sprites/XDead"}]})");
  eng::SceneReader reader(*engine, text, "Scenes/Managers");
  std::size_t loaded = res.cachedCount();
  int shares = 0;
  for (; !reader.step() && shares < 1000; ++shares) {
    ASSERT_LE(res.cachedCount(), loaded + 1) << "share " << shares << " loaded more than one asset";
    loaded = res.cachedCount();
    if (res.cached<eng::ObjectDef>("Prefabs/Character/0")) {
      EXPECT_TRUE(res.cached<eng::AnimatorController>("Animations/Runner") && res.cached<eng::AudioClip>("Sounds/dead2"))
          << "the template's own assets come before it";
    }
  }
  EXPECT_GT(shares, 25) << "two templates with a dozen assets each, eighteen clips";
  EXPECT_TRUE(res.cached<eng::ObjectDef>("Prefabs/Character/OcSen") && res.cached<eng::AudioClip>("Sounds/snail4"));

  auto def = reader.take();
  ASSERT_TRUE(def);
  engine->newEmptyScene();
  engine->scene().instantiateScene(*def);
  std::vector<std::string> want = {
      "/UI on Untagged 0 | UIManager",
      "playerSpwan=Prefabs/Character/0",
      "playerSpawnSnail=Prefabs/Character/OcSen",
      "Snail=[Sounds/snail0, Sounds/snail1, Sounds/snail2, Sounds/snail3, Sounds/snail4]",
      "touchClick=Sounds/touchClick",
  };
  std::string all;
  for (const std::string& line : describeScene(*engine)) all += line + "\n";
  for (const std::string& part : want) EXPECT_NE(all.find(part), std::string::npos) << part << " in\n" << all;
}

// An asset that cannot be loaded ahead is refused by the object's read,
// with the words a read without loading ahead gives.
TEST(SceneReaderAssets, AnAssetThatFailsAheadIsRefusedAsTheObjectsReadRefusesIt) {
  const struct {
    const char* what;
    std::string uiFields;
    std::string sounds;
  } cases[] = {
      {"a template that is not there", R"("playerSpwan": "Prefabs/Character/Nope")", ""},
      {"a template path that leaves the assets", R"("playerSpwan": "Prefabs/../Character/0")", ""},
      {"a missing sound in a list", R"("isSHOW": false)",
       R"(, {"name": "More", "components": [{"type": "SoundManager", "Snail": ["Sounds/snail0", "Sounds/nope"]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto engine = tapway::test::makeEngine();
    tapway::registerGameTypes(engine->types());
    std::string spread = "accepted";
    try {
      eng::DataLoader(*engine).parseScene(managersScene(c.uiFields, c.sounds), "Scenes/Managers");
    } catch (const eng::DataError& e) {
      spread = e.what();
    }
    // The failing object read on its own, in an engine with nothing loaded.
    auto fresh = tapway::test::makeEngine();
    tapway::registerGameTypes(fresh->types());
    const std::string object =
        c.sounds.empty() ? R"({"name": "UI", "components": [{"type": "UIManager", )" + c.uiFields + "}]}"
                         : c.sounds.substr(2);
    std::string whole = "accepted";
    try {
      eng::DataLoader(*fresh).parseTemplate(object, "Scenes/Managers");
    } catch (const eng::DataError& e) {
      whole = e.what();
    }
    EXPECT_NE(whole, "accepted");
    EXPECT_EQ(spread, whole);
  }
}

}  // namespace
