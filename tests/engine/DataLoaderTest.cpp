// Data files: templates and scenes built from JSON, and every way a file is
// refused (naming the file, the object path and the field) without leaving
// anything half-built.
#include <gtest/gtest.h>

#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "support/TestEngine.h"

namespace {

using tapway::test::TempDir;

// Test component with one field of each kind the loader is asked to fill. describe() ties every
// JSON key to its member, so a key missing there is refused as an unknown field. awakeSawOther is
// left out on purpose: data cannot set it, only awake() does.
class Part : public eng::Component {
 public:
  int count = 0;
  // Non-zero, so a test can tell a field the data left alone from one that was reset to zero.
  float speed = 2.2f;
  std::string label;
  eng::ObjectRef other;
  eng::Ref<Part> peer;
  std::vector<int> list;
  eng::Vec3 offset;
  eng::LayerMask mask;
  bool awakeSawOther = false;
  static void describe(eng::TypeBuilder<Part>& b) {
    b.field("count", &Part::count);
    b.field("speed", &Part::speed);
    b.field("label", &Part::label);
    b.field("other", &Part::other);
    b.field("peer", &Part::peer);
    b.field("list", &Part::list);
    b.field("offset", &Part::offset);
    b.field("mask", &Part::mask);
  }
  // Records whether the reference was already resolved when awake ran. If paths were resolved
  // after awaking, this would stay false and the tests reading it would fail.
  void awake() override { awakeSawOther = static_cast<bool>(other); }
};

class DataLoaderTest : public ::testing::Test {
 protected:
  // Layer 8 gets the name "Number", which the templates below use in "layer" and "mask". Part has
  // to be registered before a text that names it is parsed, or the loader refuses it as an unknown
  // component type.
  void SetUp() override {
    dir.write("Project.json", R"({"layers": {"8": "Number"}})");
    engine = tapway::test::makeEngine(dir.path());
    engine->types().add<Part>("Part");
  }
  // Parses the text as if it came from Prefabs/Test and returns the refusal's message, or
  // "accepted" when nothing was thrown. The root object takes the last part of that path as its
  // name, hence "/Test" in the expected messages. Only DataError is caught; another exception
  // fails the test.
  std::string refusal(const std::string& text) {
    try {
      eng::DataLoader(*engine).parseTemplate(text, "Prefabs/Test");
    } catch (const eng::DataError& e) {
      return e.what();
    }
    return "accepted";
  }
  TempDir dir;
  // Declared after dir, so it is destroyed first and the engine never outlives its data folder.
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(DataLoaderTest, TemplateCloneSetsFieldsResolvesPathsThenAwakes) {
  dir.write("Prefabs/Block.json", R"({
    "tag": "Right", "layer": "Number", "rotation": 270,
    "components": [{"type": "Part", "count": 3, "label": "x", "other": "Cast/End", "peer": "Cast",
                    "list": [1, 2], "offset": [1, 2], "mask": ["Number"]}],
    "children": [{"name": "Cast", "position": [0, 1], "components": [{"type": "Part", "other": "."}],
                  "children": [{"name": "End", "position": [0, 2]}]}]
  })");
  auto def = engine->resources().get<eng::ObjectDef>("Prefabs/Block");
  eng::Object* o = engine->scene().instantiate(*def, eng::Vec3{5, 0, 0}, eng::Quat::identity());
  EXPECT_EQ(o->name(), "Block(Clone)");
  EXPECT_EQ(o->tag(), "Right");
  EXPECT_EQ(o->layer(), 8);
  EXPECT_FLOAT_EQ(o->eulerAngles().z, 0.0f);  // the clone's rotation wins
  auto* p = o->getComponent<Part>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 3);
  EXPECT_FLOAT_EQ(p->speed, 2.2f);  // untouched fields keep their defaults
  // Paths start at the object that carries the component: "Cast/End" is looked up from the root,
  // while the "." inside Cast means Cast itself.
  EXPECT_EQ(p->other.get(), o->findPath("Cast/End"));
  // A reference to a component is also written as an object path; the loader picks the Part on
  // that object.
  EXPECT_EQ(p->peer.get(), o->findChild("Cast")->getComponent<Part>());
  EXPECT_TRUE(p->awakeSawOther);
  EXPECT_EQ(p->list, (std::vector<int>{1, 2}));
  EXPECT_EQ(p->offset, (eng::Vec3{1, 2, 0}));
  EXPECT_TRUE(p->mask.contains(8));
  // The root's 5 on x plus 1 and 2 on y from the two nested offsets gives (5, 3, 0). This holds
  // only because the template's 270 degrees were replaced; otherwise the offsets would point along
  // x.
  EXPECT_EQ(o->findPath("Cast/End")->position(), (eng::Vec3{5, 3, 0}));
}

TEST_F(DataLoaderTest, NestedTemplatesOverrideTheirRoot) {
  dir.write("Prefabs/Arrow.json", R"({"tag": "Up", "components": [{"type": "Part", "count": 1}]})");
  dir.write("Prefabs/Level.json", R"({"children": [
      {"template": "Prefabs/Arrow", "name": "A1", "rotation": 90, "position": [0, 3],
       "components": [{"type": "Part", "label": "turn"}]}]})");
  auto def = engine->resources().get<eng::ObjectDef>("Prefabs/Level");
  eng::Object* root = engine->scene().instantiate(*def, eng::Vec3{}, eng::Quat::identity(), nullptr, false);
  eng::Object* a = root->findChild("A1");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag(), "Up");
  EXPECT_EQ(a->eulerAngles().z, 90.0f);  // exactly, as placed
  // The placement's Part entry is merged into the template's Part instead of adding a second one:
  // count 1 comes from Arrow.json, label "turn" from Level.json.
  ASSERT_EQ(a->components().size(), 1u);
  auto* p = a->getComponent<Part>();
  EXPECT_EQ(p->count, 1);
  EXPECT_EQ(p->label, "turn");
}

TEST_F(DataLoaderTest, RefusalsNameFileObjectAndField) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each expected text is searched for as a substring, so a case spells out only the part it is
  // about. Everything is refused while parsing, before any clone exists, including the reference
  // to a missing child. 3000000000 is a whole number but exceeds the int maximum of 2147483647, so
  // it gets a different message from the string "3".
  const Case cases[] = {
      {"{", "Prefabs/Test: not valid JSON"},
      {R"({"position": [1e999, 0]})",
       "Prefabs/Test: cannot be read: [json.exception.out_of_range.406] number overflow"},
      {R"({"colour": 1})", "Prefabs/Test: object /Test: field colour: unknown key"},
      {R"({"components": [{"type": "Nope"}]})", "object /Test: field components[0]: unknown component type \"Nope\""},
      {R"({"components": [{"type": "Part", "cuont": 1}]})", "object /Test: field Part.cuont: unknown field"},
      {R"({"children": [{"name": "Kid", "components": [{"type": "Part", "count": "3"}]}]})",
       "object /Test/Kid: field Part.count: expected a whole number"},
      {R"({"components": [{"type": "Part", "count": 3000000000}]})", "field Part.count: number out of range"},
      {R"({"components": [{"type": "Part", "other": "Missing/Child"}]})",
       "field Part.other: no object at path \"Missing/Child\""},
      {R"({"components": [{"type": "Part", "mask": ["Nope"]}]})", "no layer named \"Nope\""},
      {R"({"layer": "Nope"})", "field layer: no such layer"},
      {R"({"template": "Prefabs/Absent"})", "field template: template could not be read"},
      {R"({"template": "../outside"})", "refused"},
  };
  for (const auto& c : cases) {
    std::string msg = refusal(c.text);
    EXPECT_NE(msg.find(c.expected), std::string::npos) << c.text << "\n  gave: " << msg;
  }
}

TEST_F(DataLoaderTest, TemplateThatContainsItselfIsRefused) {
  dir.write("Prefabs/Loop.json", R"({"children": [{"template": "Prefabs/Loop"}]})");
  EXPECT_THROW(engine->resources().get<eng::ObjectDef>("Prefabs/Loop"), eng::DataError);
}

TEST_F(DataLoaderTest, SceneReferencesAcrossRootsAndBadSceneLeavesTheOldOne) {
  dir.write("Scenes/Good.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Part", "other": "/B/Kid"}]},
      {"name": "B", "children": [{"name": "Kid"}]}]})");
  dir.write("Scenes/Bad.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Part", "other": "/B/Nobody"}]}, {"name": "B"}]})");
  engine->loadSceneNow("Good");
  auto* p = engine->scene().find("A")->getComponent<Part>();
  // The leading slash in "/B/Kid" starts at the scene's roots. A comes before B in the file, so
  // references can only be resolved once all the objects are built.
  EXPECT_EQ(p->other.get(), engine->scene().find("B/Kid"));
  EXPECT_TRUE(p->awakeSawOther);
  // Baseline for the two failed loads below, one stopped by a dangling reference and one by a name
  // that is not text. A leftover object or a cleared scene would change the count.
  std::size_t before = engine->scene().objectCount();
  EXPECT_THROW(engine->loadSceneNow("Bad"), eng::DataError);
  dir.write("Scenes/BadName.json", R"({"name": 3, "objects": []})");
  EXPECT_THROW(engine->loadSceneNow("BadName"), eng::DataError);
  EXPECT_EQ(engine->scene().name(), "Good");
  EXPECT_EQ(engine->scene().objectCount(), before);
}

// Objects nested `depth` deep: {"children": [{"children": [ ... ]}]}.
std::string nestedObjects(int depth) {
  std::string text;
  // Starts at 1 because the innermost {} is itself a level: depth 1 gives "{}", depth 3 gives two
  // wrappers around it.
  for (int i = 1; i < depth; ++i) text += R"({"children": [)";
  text += "{}";
  for (int i = 1; i < depth; ++i) text += "]}";
  return text;
}

TEST_F(DataLoaderTest, NestingBeyondTheLimitIsRefusedNamingTheFile) {
  // At the limit a file loads; one level more, or ten thousand (which would
  // overflow the stack if it were read level by level), is refused.
  EXPECT_EQ(refusal(nestedObjects(eng::kMaxObjectDepth)), "accepted");
  for (int depth : {eng::kMaxObjectDepth + 1, 10000}) {
    std::string msg = refusal(nestedObjects(depth));
    EXPECT_NE(msg.find("Prefabs/Test: "), std::string::npos) << msg;
    // The limit is spelled out here, so changing kMaxObjectDepth means changing this text too.
    EXPECT_NE(msg.find("nested deeper than 64 levels"), std::string::npos) << msg;
  }
  dir.write("Scenes/Deep.json", R"({"objects": [)" + nestedObjects(10000) + "]}");
  try {
    engine->loadSceneNow("Deep");
    ADD_FAILURE() << "a scene 10000 objects deep loaded";
  } catch (const eng::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("Scenes/Deep: "), std::string::npos) << e.what();
  }

  // A template whose tree is 40 deep, placed 30 levels down in another: each
  // file alone is within the limit, the clone would not be.
  dir.write("Prefabs/Tall.json", nestedObjects(40));
  std::string placed = R"({"template": "Prefabs/Tall"})";
  // 29 wrappers put the placed object on level 30. Tall's root shares that level, so its deepest
  // object lands on level 69, past 64.
  for (int i = 1; i < 30; ++i) placed = R"({"children": [)" + placed + "]}";
  std::string msg = refusal(placed);
  EXPECT_NE(msg.find("Prefabs/Test: "), std::string::npos) << msg;
  EXPECT_NE(msg.find("deeper than 64 levels"), std::string::npos) << msg;

  // A chain of templates each naming the next: refused at the nesting limit,
  // naming the first file of the chain.
  for (int i = 0; i < 40; ++i)
    dir.write("Prefabs/Chain" + std::to_string(i) + ".json",
              i == 39 ? "{}" : R"({"template": "Prefabs/Chain)" + std::to_string(i + 1) + "\"}");
  try {
    engine->resources().get<eng::ObjectDef>("Prefabs/Chain0");
    ADD_FAILURE() << "a chain of 40 templates loaded";
  } catch (const eng::DataError& e) {
    const std::string what = e.what();
    // rfind from position 0 matches only at the very start, so the message must open with the file
    // that was asked for, not the one where the limit was hit.
    EXPECT_EQ(what.rfind("Prefabs/Chain0: ", 0), 0u) << what;
    EXPECT_NE(what.find("templates nested more than 16 deep"), std::string::npos) << what;
  }
  dir.write("Prefabs/Chain10.json", "{}");  // now 11 long: fine
  // Chain0 was refused a moment ago, so this also shows that a failed load is not remembered: the
  // next request reads the files again.
  EXPECT_NO_THROW(engine->resources().get<eng::ObjectDef>("Prefabs/Chain0"));
}

struct PathCase {
  const char* path;
  bool refused;
};

TEST(ResourcePaths, OutsideTheAssetsFolderIsRefused) {
  const PathCase cases[] = {
      {"Levels/Level1/Level12", false},
      {"Prefabs/Level1", false},
      {"../x", true},
      {"/etc/passwd", true},
      {"Levels/../../x", true},
      {"a\\b", true},
      {"", true},
      {"Levels/Level1/..", true},
      {"~/x", true},
      {"Levels/Level1//etc/x", true},
      {"Levels/Level1/", true},
  };
  // checkResourcePath returns a value when it refuses a path and nothing when it accepts one.
  for (const auto& c : cases) EXPECT_EQ(eng::checkResourcePath(c.path).has_value(), c.refused) << c.path;
  // The explicit length of 8 keeps the zero byte in the string. Built from the bare literal it
  // would end after "Level1" and look like an ordinary path.
  EXPECT_TRUE(eng::checkResourcePath(std::string("Level1\0x", 8)).has_value());
  eng::Resources res(std::filesystem::temp_directory_path());
  // A refused path throws, while a well-formed path with no file behind it gives an empty result,
  // so callers can tell the two apart.
  EXPECT_THROW(res.text("../etc/passwd"), eng::DataError);
  EXPECT_FALSE(res.text("surely/not/here").has_value());
}

}  // namespace
