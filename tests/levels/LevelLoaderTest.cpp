// Building a level's content from its level data text, through a real
// headless engine with the level texts and piece templates written into a
// temporary assets folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "levels/LevelData.h"
#include "levels/LevelLoader.h"
#include "levels/LevelString.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

using eng::Object;
using eng::Vec3;

// Piece templates as the level data names them: a root with a tag and one
// child, so a clone shows that the whole template was copied.
std::string pieceTemplate(const std::string& name) {
  return R"({"name": ")" + name + R"(", "tag": "Level", "position": [9, 9, 0], "rotation": 45,
            "children": [{"name": "Diamond"}]})";
}

class LevelLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* kind : {"Level3", "Level7", "Level12", "200"})
      assets.write(std::string("Prefabs/") + kind + ".json", pieceTemplate(kind));
    base::log::setSink([this](base::LogLevel level, std::string_view line) {
      if (level == base::LogLevel::Error) errors.emplace_back(line);
    });
  }
  void TearDown() override { base::log::setSink({}); }

  // The engine starts after the test has written its level texts.
  LevelLoader& loader() {
    if (!engine) {
      engine = test::makeEngine(assets.path());
      registerLevelsTypes(engine->types());
      engine->newEmptyScene();
      Object* o = engine->scene().createObject("LevelLoader");
      loader_ = engine->scene().addComponent<LevelLoader>(*o);
    }
    return *loader_;
  }
  void level(const std::string& name, const std::string& text) {
    assets.write("Levels/Level1/" + name + ".json", text);
  }

  // Root objects other than the loader, in scene order.
  std::vector<Object*> placed() {
    std::vector<Object*> out;
    for (Object* o : engine->scene().roots())
      if (o->name() != "LevelLoader") out.push_back(o);
    return out;
  }
  std::vector<std::string> placedNames() {
    std::vector<std::string> out;
    for (Object* o : placed()) out.push_back(o->name());
    return out;
  }

  test::TempDir assets{"levels"};
  std::unique_ptr<eng::Engine> engine;
  LevelLoader* loader_ = nullptr;
  std::vector<std::string> errors;
};

TEST_F(LevelLoaderTest, PlacesEveryEntryInOrderUnderTheTemplatesOwnName) {
  level("Level12", R"({"Name": "Twelve", "ObjectsToSpawn": [
      {"PrefabType": "Level12", "PosX": 1.5, "PosY": -2, "PosZ": 3},
      {"PrefabType": "Level3", "PosX": 4, "PosY": 5, "PosZ": 0}]})");
  loader().InitiateLevel("Level12");

  ASSERT_EQ(placedNames(), (std::vector<std::string>{"Level12", "Level3"}));
  Object* first = placed()[0];
  EXPECT_EQ(first->position(), Vec3(1.5f, -2, 3));
  EXPECT_EQ(first->eulerAngles().z, 0.0f) << "clones carry no rotation, whatever the template's";
  EXPECT_EQ(first->tag(), "Level");
  EXPECT_NE(first->findChild("Diamond"), nullptr);
  EXPECT_EQ(engine->scene().find("Level12"), first) << "the level is found by the template's name";
  EXPECT_EQ(placed()[1]->position(), Vec3(4, 5, 0));

  EXPECT_TRUE(errors.empty());
  ASSERT_TRUE(loader_->LevelToLoad.has_value());
  EXPECT_EQ(loader_->levelData.Name, "Twelve");
  ASSERT_EQ(loader_->levelData.ObjectsToSpawn.size(), 2u);
  EXPECT_EQ(loader_->levelData.ObjectsToSpawn[0].PrefabType, GameEnum::PrefabEnum::Level12);
}

TEST_F(LevelLoaderTest, KindByNameAndByNumberPlaceTheSameTemplate) {
  struct Case {
    const char* prefabType;
    const char* expectedName;
  } cases[] = {{R"("Level12")", "Level12"}, {"11", "Level12"}, {"200", "200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefabType);
    test::TempDir dir{"levels-kind"};
    dir.write("Prefabs/Level12.json", pieceTemplate("Level12"));
    dir.write("Prefabs/200.json", pieceTemplate("200"));
    dir.write("Levels/Level1/L.json", std::string(R"({"ObjectsToSpawn": [{"PrefabType": )") + c.prefabType + "}]}");
    auto e = test::makeEngine(dir.path());
    registerLevelsTypes(e->types());
    e->newEmptyScene();
    auto* l = e->scene().addComponent<LevelLoader>(*e->scene().createObject("LevelLoader"));
    l->InitiateLevel("L");
    ASSERT_EQ(e->scene().roots().size(), 2u);
    EXPECT_EQ(e->scene().roots()[1]->name(), c.expectedName);
  }
}

TEST_F(LevelLoaderTest, TheFolderIsAlwaysLevel1) {
  // A text in a folder named after the level is not the level's text.
  assets.write("Levels/Level12/Level12.json", R"({"ObjectsToSpawn": [{"PrefabType": "Level3"}]})");
  level("Level12", R"({"ObjectsToSpawn": [{"PrefabType": "Level12"}]})");
  loader().InitiateLevel("Level12");
  EXPECT_EQ(placedNames(), (std::vector<std::string>{"Level12"}));
}

TEST_F(LevelLoaderTest, EmptyOrAbsentListPlacesNothingAndSucceeds) {
  level("Empty", R"({"Name": "E", "ObjectsToSpawn": []})");
  level("NoList", R"({"Name": "N"})");
  loader().InitiateLevel("Empty");
  EXPECT_TRUE(placed().empty());
  EXPECT_EQ(loader_->levelData.Name, "E");
  loader_->InitiateLevel("NoList");
  EXPECT_TRUE(placed().empty());
  EXPECT_EQ(loader_->levelData.Name, "N");
  EXPECT_TRUE(errors.empty());
}

TEST_F(LevelLoaderTest, MissingTemplateKeepsEarlierClonesAndStopsThere) {
  level("Level7", R"({"ObjectsToSpawn": [
      {"PrefabType": "Level3"}, {"PrefabType": "Level7"}, {"PrefabType": "Level99"}, {"PrefabType": "Level12"}]})");
  loader().InitiateLevel("Level7");
  EXPECT_EQ(placedNames(), (std::vector<std::string>{"Level3", "Level7"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"Level7\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("ObjectsToSpawn[2]"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Prefabs/Level99"), std::string::npos) << errors[0];
  EXPECT_EQ(loader_->levelData.ObjectsToSpawn.size(), 4u) << "the text decoded, so its record is kept";
}

// In a window, once a level is built the templates of the level after it
// are read into the resources: nothing in the build's frame, then its text
// and a template at a time, each 8 frames after the one before; a template
// that fails to load says nothing then and is reported when its level is
// built, exactly as without the reading ahead. Headless nothing is read
// ahead.
TEST_F(LevelLoaderTest, AWindowReadsTheNextLevelsTemplatesAheadAndChangesNothingElse) {
  level("Level11", R"({"ObjectsToSpawn": [{"PrefabType": "Level3"}]})");
  level("Level12", R"({"ObjectsToSpawn": [
      {"PrefabType": "Level12", "PosX": 1}, {"PrefabType": "Level7"}, {"PrefabType": "Level12", "PosX": 2},
      {"PrefabType": "Level99"}]})");
  std::vector<std::string> headless;
  for (const double budgetMs : {0.0, 8.0}) {
    SCOPED_TRACE(budgetMs);
    engine.reset();
    errors.clear();
    LevelLoader& l = loader();
    engine->setSceneLoadBudget(budgetMs);
    l.InitiateLevel("Level11");
    const eng::Resources& res = engine->resources();
    // The frame each template is first in the resources (0: never).
    int level12At = 0, level7At = 0;
    for (int f = 1; f <= 40; ++f) {
      engine->frame(1.0 / 60);
      if (!level12At && res.cached<eng::ObjectDef>("Prefabs/Level12")) level12At = f;
      if (!level7At && res.cached<eng::ObjectDef>("Prefabs/Level7")) level7At = f;
    }
    EXPECT_EQ(level12At, budgetMs > 0 ? 16 : 0);
    EXPECT_EQ(level7At, budgetMs > 0 ? 24 : 0);
    EXPECT_TRUE(errors.empty()) << errors[0];
    l.InitiateLevel("Level12");
    std::vector<std::string> now = placedNames();
    ASSERT_EQ(errors.size(), 1u);
    now.push_back(errors[0]);
    if (budgetMs == 0)
      headless = now;
    else
      EXPECT_EQ(now, headless);
  }
  EXPECT_EQ(headless.size(), 5u);  // Level3, Level12, Level7, Level12, the error
}

// Texts that do not decode: nothing is placed, the earlier record stays and
// the error names the level and the place in the text.
TEST_F(LevelLoaderTest, UndecodableTextPlacesNothing) {
  struct Case {
    const char* what;
    const char* text;
    const char* place;
  } cases[] = {
      {"not JSON", R"({"ObjectsToSpawn": [)", "not a JSON text"},
      {"NaN is not JSON", R"({"ObjectsToSpawn": [{"PosX": NaN}]})", "not a JSON text"},
      {"not an object", R"([1, 2])", "expected a JSON object"},
      {"name not a text", R"({"Name": 3})", "Name"},
      {"list not a list", R"({"ObjectsToSpawn": {}})", "ObjectsToSpawn"},
      {"entry not an object", R"({"ObjectsToSpawn": [{"PrefabType": "Level3"}, 5]})", "ObjectsToSpawn[1]"},
      {"kind in lower case", R"({"ObjectsToSpawn": [{"PrefabType": "level12"}]})", "ObjectsToSpawn[0].PrefabType"},
      {"kind with a leading zero", R"({"ObjectsToSpawn": [{"PrefabType": "Level012"}]})", "[0].PrefabType"},
      {"kind past the last", R"({"ObjectsToSpawn": [{"PrefabType": "Level146"}]})", "[0].PrefabType"},
      {"kind not whole", R"({"ObjectsToSpawn": [{"PrefabType": 11.5}]})", "[0].PrefabType"},
      {"kind beyond 32 bits", R"({"ObjectsToSpawn": [{"PrefabType": 4294967307}]})", "[0].PrefabType"},
      {"kind a truth value", R"({"ObjectsToSpawn": [{"PrefabType": true}]})", "[0].PrefabType"},
      {"position a text", R"({"ObjectsToSpawn": [{"PosX": "1"}]})", "[0].PosX"},
      {"position past a million", R"({"ObjectsToSpawn": [{"PosY": 1}, {"PosY": 1000001}]})", "[1].PosY"},
      {"position past single precision", R"({"ObjectsToSpawn": [{"PosZ": 1e39}]})", "[0].PosZ"},
      {"unknown key in the document", R"({"Name": "x", "objectsToSpawn": []})", "objectsToSpawn"},
      {"unknown key in an entry", R"({"ObjectsToSpawn": [{"PrefabType": "Level3", "PosW": 1}]})", "[0].PosW"},
      {"a key twice", R"({"ObjectsToSpawn": [{}, {"PosX": 1, "PosX": 2}]})", "[1].PosX: the key appears twice"},
  };
  level("Good", R"({"Name": "Good", "ObjectsToSpawn": []})");
  loader().InitiateLevel("Good");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    level("Bad", c.text);
    loader_->InitiateLevel("Bad");
    EXPECT_TRUE(placed().empty());
    EXPECT_EQ(loader_->levelData.Name, "Good");
    ASSERT_TRUE(loader_->LevelToLoad.has_value());
    EXPECT_EQ(*loader_->LevelToLoad, c.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Bad\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.place), std::string::npos) << errors[0];
  }
}

// Texts past the limits (pieces, bytes) are refused whole, naming the level,
// before a single clone is made; the limits themselves are accepted.
TEST_F(LevelLoaderTest, LevelDataBeyondTheLimitsPlacesNothing) {
  auto pieces = [](std::size_t n) {
    std::string text = R"({"Name": "Big", "ObjectsToSpawn": [)";
    for (std::size_t i = 0; i < n; ++i) text += std::string(i ? "," : "") + R"({"PrefabType": "Level3"})";
    return text + "]}";
  };
  const std::string padded = R"({"Name": ")" + std::string(kMaxLevelTextBytes, 'x') + R"("})";
  struct Case {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"one piece too many", pieces(kMaxLevelEntries + 1), "more than 2000 pieces"},
      {"hundreds of thousands of pieces", pieces(300000), "bytes long, more than the 1048576"},
      {"a text past the byte limit", padded, "bytes long, more than the 1048576"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    level("Huge", c.text);
    loader().InitiateLevel("Huge");
    EXPECT_TRUE(placed().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("level \"Huge\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
    EXPECT_THROW(LevelData::fromJson(c.text), eng::DataError);
  }
  errors.clear();
  level("Full", pieces(kMaxLevelEntries));
  loader_->InitiateLevel("Full");
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(placed().size(), kMaxLevelEntries);
}

// What the clones would make is added up before the first is made: a text
// well inside the entry limit that names big templates over and over is
// refused whole at one piece past the bounds, and accepted at them.
TEST_F(LevelLoaderTest, LevelsMakingTooManyObjectsOrBodiesPlaceNothing) {
  // A stretch of 50 blocks with a collider each (51 objects, 50 bodies), and
  // a bare tree of 100 objects under its root (101 objects, no body).
  std::string blocks, bare;
  for (int i = 0; i < 50; ++i)
    blocks += std::string(i ? "," : "") + R"({"name": "B", "components": [{"type": "BoxCollider2D", "isTrigger": true}]})";
  for (int i = 0; i < 100; ++i) bare += std::string(i ? "," : "") + R"({"name": "O"})";
  assets.write("Prefabs/Level20.json", R"({"name": "Level20", "children": [)" + blocks + "]}");
  assets.write("Prefabs/Level21.json", R"({"name": "Level21", "children": [)" + bare + "]}");
  auto pieces = [](const char* kind, std::size_t n, const char* then = nullptr) {
    std::string text = R"({"ObjectsToSpawn": [)";
    for (std::size_t i = 0; i < n; ++i) text += std::string(i ? "," : "") + R"({"PrefabType": ")" + kind + R"("})";
    if (then) text += std::string(R"(, {"PrefabType": ")") + then + R"("})";
    return text + "]}";
  };
  static_assert(kMaxLevelBodies % 50 == 0 && kMaxLevelObjects / 101 * 101 < kMaxLevelObjects);
  struct Case {
    const char* what;
    std::string text;
    std::size_t placed;  // 0: refused, naming `why`
    std::string why;
  } cases[] = {
      {"bodies at the bound", pieces("Level20", kMaxLevelBodies / 50), kMaxLevelBodies / 50, ""},
      {"one piece past the body bound", pieces("Level20", kMaxLevelBodies / 50 + 1), 0,
       "make " + std::to_string(kMaxLevelBodies + 50) + " physics bodies, more than the " +
           std::to_string(kMaxLevelBodies)},
      {"objects just under the bound", pieces("Level21", kMaxLevelObjects / 101), kMaxLevelObjects / 101, ""},
      {"one piece past the object bound", pieces("Level21", kMaxLevelObjects / 101 + 1), 0,
       std::to_string(kMaxLevelObjects) + " a level may make"},
      {"past the bound before a missing template", pieces("Level20", kMaxLevelBodies / 50 + 1, "Level99"), 0,
       "physics bodies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    level("Heavy", c.text);
    loader().InitiateLevel("Heavy");
    EXPECT_EQ(placed().size(), c.placed);
    if (c.placed) {
      EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("level \"Heavy\": Levels/Level1/Heavy: ObjectsToSpawn: "), std::string::npos)
          << errors[0];
      EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("nothing placed"), std::string::npos) << errors[0];
    }
    for (Object* o : placed()) engine->scene().destroy(o);
    engine->scene().removeDestroyed();
  }
}

TEST_F(LevelLoaderTest, NoTextOrRefusedLevelStringPlacesNothing) {
  // Texts exist where the refused strings would lead if they were followed.
  const std::string good = R"({"Name": "Good", "ObjectsToSpawn": [{"PrefabType": "Level3"}]})";
  assets.write("Levels/x.json", good);
  assets.write("Levels/Level1/etc/x.json", good);
  level("Good", R"({"Name": "Good", "ObjectsToSpawn": []})");
  loader().InitiateLevel("Good");
  for (const char* levelString : {"Level99", "../x", "/etc/x", "", "a\\b", "Level1..2"}) {
    SCOPED_TRACE(levelString);
    errors.clear();
    loader_->InitiateLevel(levelString);
    EXPECT_TRUE(placed().empty());
    EXPECT_FALSE(loader_->LevelToLoad.has_value());
    EXPECT_EQ(loader_->levelData.Name, "Good");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"" + std::string(levelString) + "\""), std::string::npos) << errors[0];
  }
}

TEST(LevelDataTest, AddNewPrefabRecordsWorldPositionsAndReadsBack) {
  auto e = test::makeEngine();
  e->newEmptyScene();
  Object* parent = e->scene().createObject("Editing");
  parent->setPosition({10, 0, 0});
  Object* piece = e->scene().createObject("Piece", parent);
  piece->setLocalPosition({1, 2, 3});

  LevelData data;
  data.Name = "Edited";
  data.AddNewPrefab(*piece, GameEnum::PrefabEnum::Level145);
  data.AddNewPrefab(*parent, static_cast<GameEnum::PrefabEnum>(200));
  ASSERT_EQ(data.ObjectsToSpawn.size(), 2u);
  EXPECT_EQ(data.ObjectsToSpawn[0].GetVector3(), Vec3(11, 2, 3));
  EXPECT_EQ(LevelData::fromJson(data.toJson()), data);
  EXPECT_NE(data.toJson().find("\"Level145\""), std::string::npos);
  EXPECT_EQ(prefabKindText(static_cast<GameEnum::PrefabEnum>(144)), "Level145");
  EXPECT_EQ(prefabKindText(static_cast<GameEnum::PrefabEnum>(145)), "145");
  EXPECT_EQ(enumNames(GameEnum::PrefabEnum{}).size(), 145u);
}

// LevelString on the real trigger pipeline: a body tagged "Player" entering
// its trigger builds "Level7"; any other tag does nothing.
TEST_F(LevelLoaderTest, LevelStringBuildsItsLevelOnEachRunnerContact) {
  level("Level7", R"({"ObjectsToSpawn": [{"PrefabType": "Level7", "PosX": 50}]})");
  loader();
  auto& scene = engine->scene();
  Object* trigger = scene.createObject("NextLevel");
  auto* ls = scene.addComponent<LevelString>(*trigger);
  ls->levelName = "Level";
  ls->number = 7;
  scene.addComponent<eng::BoxCollider2D>(*trigger)->setTrigger(true);

  auto body = [&](const std::string& name, const std::string& tag) {
    Object* o = scene.createObject(name);
    o->setTag(tag);
    o->setPosition({-10, 0, 0});
    scene.addComponent<eng::Rigidbody2D>(*o)->setKinematic(true);
    scene.addComponent<eng::BoxCollider2D>(*o);
    return o;
  };
  Object* runner = body("Runner", "Player");
  Object* other = body("Other", "Untagged");
  auto count = [&] { return scene.findAllWithTag("Level").size(); };
  auto pass = [&](Object* o) {
    o->setPosition({0, 0, 0});
    engine->frame(0.02);
    o->setPosition({-10, 0, 0});
    engine->frame(0.02);
  };

  pass(other);
  EXPECT_EQ(count(), 0u);
  pass(runner);
  EXPECT_EQ(count(), 1u);
  pass(runner);
  EXPECT_EQ(count(), 2u) << "every contact builds the level again";
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tapway
