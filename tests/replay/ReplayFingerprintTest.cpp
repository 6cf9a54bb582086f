// A kept run is played only on the data it was recorded on: its
// fingerprint follows every value of a level and of the runner's physics
// that decides a run, and nothing else, and it is read through the same
// definitions the game builds from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/GameTypes.h"
#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "engine/JsonText.h"
#include "replay/ReplayFingerprint.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;
using eng::Json;

constexpr const char* kRunner = "Prefabs/Character/0";
constexpr const char* kRunnerFile = "Prefabs/Character/0.json";

// The game's assets, copied once, so that a case can change one file.
class ReplayFingerprint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    assets_ = new test::TempDir("fingerprint");
    fs::copy(test::assetsDir(), assets_->path(), fs::copy_options::recursive);
  }
  static void TearDownTestSuite() {
    delete assets_;
    assets_ = nullptr;
  }

  static std::uint64_t fingerprint(float step = 0.02f) {
    auto e = test::makeEngine(assets_->path());
    registerGameTypes(e->types());
    e->time().fixedDeltaTime = step;
    const std::uint64_t whole = replayFingerprint(*e, 1, 2, kRunner);
    // Worked out a piece at a time (a window spreads it over frames): the
    // same hash, in many small pieces.
    ReplayFingerprintWork work(*e, 1, 2, kRunner);
    int pieces = 1;
    while (!work.step()) ++pieces;
    EXPECT_EQ(*work.result(), whole);
    EXPECT_GT(pieces, 10);
    return whole;
  }

  // Runs `check` with `file` (under the assets) changed by `edit`, then puts
  // the file back.
  static void withEdit(const std::string& file, const std::function<void(Json&)>& edit,
                       const std::function<void()>& check) {
    const fs::path path = assets_->path() / file;
    std::ifstream in(path);
    std::stringstream original;
    original << in.rdbuf();
    Json j = eng::parseJsonText(original.str());
    edit(j);
    std::ofstream(path, std::ios::trunc) << j.dump(1);
    check();
    std::ofstream(path, std::ios::trunc) << original.str();
  }

  static test::TempDir* assets_;
};
test::TempDir* ReplayFingerprint::assets_ = nullptr;

// The child of a template's root named `name`.
Json& child(Json& t, const std::string& name) {
  for (Json& c : t["children"])
    if (c.value("name", "") == name) return c;
  throw std::runtime_error("no child " + name);
}

// The component of a template's root of type `type`.
Json& component(Json& t, const std::string& type) {
  for (Json& c : t["components"])
    if (c.value("type", "") == type) return c;
  throw std::runtime_error("no component " + type);
}

TEST_F(ReplayFingerprint, FollowsWhatDecidesARunAndNothingElse) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(Json&)> edit;
    bool changes;
  };
  const Case cases[] = {
      {"a piece of the first level placed elsewhere", "Levels/Level1/Level1.json",
       [](Json& j) { j["ObjectsToSpawn"][0]["PosX"] = 3; }, true},
      {"a block of the second level moved", "Prefabs/Level2.json",
       [](Json& j) { j["children"][0]["children"][1]["position"] = {1, 1}; }, true},
      {"the ground block's collider made smaller", "Prefabs/Blocks/Ground.json",
       [](Json& j) { component(j, "BoxCollider2D")["size"] = {0.9, 0.9}; }, true},
      {"the runner faster", kRunnerFile, [](Json& j) { component(j, "PlayerController")["SpeedUp"] = 2.5; }, true},
      {"the runner's ahead cast longer", kRunnerFile, [](Json& j) { child(j, "CastEnd")["position"] = {0, 0.8}; }, true},
      {"the runner's collider larger", kRunnerFile,
       [](Json& j) { component(j, "BoxCollider2D")["size"] = {0.6, 0.6}; }, true},
      {"the runner's first jump longer", "Animations/Runner.json",
       [](Json& j) {
         Json& clip = j["states"][4]["clip"];
         clip["length"] = clip["length"].get<double>() + 0.1;
       },
       true},
      {"a level the run does not reach", "Levels/Level1/Level3.json",
       [](Json& j) { j["ObjectsToSpawn"][0]["PosX"] = 3; }, false},
      {"the runner's look", kRunnerFile, [](Json& j) { child(j, "Shadow")["position"] = {0.1, -0.1, 0}; }, false},
      {"the runner's sound", kRunnerFile,
       [](Json& j) { component(j, "PlayerController")["FinishWin"] = "Sounds/dead0"; }, false},
      {"the first level's text laid out and ordered otherwise", "Levels/Level1/Level1.json", [](Json&) {}, false},
  };
  const std::uint64_t before = fingerprint();
  for (const Case& c : cases)
    withEdit(c.file, c.edit, [&] { EXPECT_EQ(fingerprint() != before, c.changes) << c.what; });
  EXPECT_EQ(fingerprint(), before) << "a file was not put back";
  EXPECT_NE(fingerprint(0.01f), before) << "the physics step";
}

TEST_F(ReplayFingerprint, ATemplateTheLoaderRefusesIsRefused) {
  withEdit(kRunnerFile, [](Json& j) { component(j, "PlayerController")["SpeedUpp"] = 2.5; },
           [] {
             EXPECT_THROW(fingerprint(), eng::DataError);
             auto e = test::makeEngine(assets_->path());
             registerGameTypes(e->types());
             ReplayFingerprintWork work(*e, 1, 2, kRunner);
             EXPECT_THROW(
                 while (!work.step()) {}, eng::DataError);
           });
}

// What the fingerprint reads: the values as written, beside the built
// definition, sharing one document.
TEST(ReadTemplateWritten, KeepsEveryObjectsAndComponentsValuesAsWritten) {
  test::TempDir dir;
  dir.write("Prefabs/Box.json", R"({"components": [{"type": "BoxCollider2D", "size": [0.5, 0.25]}]})");
  dir.write("Prefabs/Row.json", R"({"name": "Row", "children": [
      {"name": "A", "position": [1, 2]}, {"template": "Prefabs/Box", "position": [3, 0.6]}]})");
  auto e = test::makeEngine(dir.path());
  eng::DataLoader loader(*e);
  const auto row = loader.readTemplateWritten("Prefabs/Row");
  ASSERT_TRUE(row->written);
  EXPECT_EQ(row->written->dump(), eng::parseJsonText(R"({"name": "Row", "children": [
      {"name": "A", "position": [1, 2]}, {"template": "Prefabs/Box", "position": [3, 0.6]}]})").dump());
  ASSERT_EQ(row->children.size(), 2u);
  EXPECT_EQ(row->children[1]->written->dump(), R"({"position":[3,0.6],"template":"Prefabs/Box"})");
  ASSERT_TRUE(row->children[1]->base);
  EXPECT_EQ(row->children[1]->base->file, "Prefabs/Box");
  // The template it names comes from the cache, as for a build, without
  // values; so does a plain load.
  EXPECT_FALSE(row->children[1]->base->written);
  EXPECT_FALSE(loader.loadTemplate("Prefabs/Row")->written);
  const auto box = loader.readTemplateWritten("Prefabs/Box");
  ASSERT_EQ(box->components.size(), 1u);
  EXPECT_EQ(box->components[0].written->dump(), R"({"size":[0.5,0.25],"type":"BoxCollider2D"})");
}

}  // namespace
}  // namespace tapway
