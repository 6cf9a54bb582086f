// The menu screens: what the level menu opens with, each move between the
// three screens (shown at once, the one left hidden half a second later),
// and the count of returns to the level menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "core/Prefs.h"
#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/MenuScripts.h"
#include "support/TestEngine.h"

namespace {

using tapway::MenuScripts;

constexpr double kFrame = 1.0 / 60;
constexpr int kLevels = 145;

constexpr const char* kController = R"({
  "parameters": [{"name": "Back", "type": "bool"}, {"name": "Level", "type": "bool"},
                 {"name": "Options", "type": "bool"}],
  "states": [{"name": "Idle"}]})";

constexpr const char* kScene = R"({"name": "Menus", "objects": [
  {"name": "Menus", "components": [
    {"type": "Animator", "controller": "Animations/Menu"},
    {"type": "MenuScripts", "_animMenu": ".", "levelPanel": "/Canvas/MenuLevel/Pages",
     "OpitionsMenu": "/Canvas/Options", "MenuLevel": "/Canvas/MenuLevel", "MenuMain": "/Canvas/MenuMain",
     "levelTextToPlay": "/Canvas/MenuLevel/Play"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "MenuLevel", "children": [
      {"name": "Pages"},
      {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "Play"}]}]},
    {"name": "MenuMain"},
    {"name": "Options"}]}]})";

class MenuScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets.write("Animations/Menu.json", kController);
    // The game's 145 levels, as far as the caption cares: their level data.
    for (int n = 1; n <= kLevels; ++n) assets.write("Levels/Level1/Level" + std::to_string(n) + ".json", "{}");
    engine = tapway::test::makeEngine(assets.path());
    tapway::registerFlowTypes(engine->types());
  }
  void TearDown() override {
    base::log::setSink({});
    base::log::setLevel(base::LogLevel::Warning);
  }
  // Builds the scene on "ValueMaxLevel" = level (none when negative) and
  // runs the first frame.
  MenuScripts& open(int level = 3) {
    engine->newEmptyScene();
    if (level >= 0) engine->store().setInt(tapway::keys::ValueMaxLevel, level);
    engine->scene().instantiateScene(*eng::DataLoader(*engine).parseScene(kScene, "Test/Menus.json"));
    frame();
    return *MenuScripts::_instance;
  }
  void frame() { engine->frame(kFrame); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The screens shown, in a fixed order.
  std::string shown() {
    std::string s;
    for (const char* p : {"Canvas/MenuLevel", "Canvas/MenuLevel/Pages", "Canvas/MenuMain", "Canvas/Options"})
      if (engine->scene().findPathAny(p)->activeSelf()) s += std::string(s.empty() ? "" : " ") + (p + 7);
    return s;
  }
  std::string bools() {
    auto* a = engine->scene().find("Menus")->getComponent<eng::Animator>();
    std::string s;
    for (const char* b : {"Back", "Level", "Options"})
      if (a->getBool(b)) s += std::string(s.empty() ? "" : " ") + b;
    return s;
  }

  tapway::test::TempDir assets{"tapway-menus"};
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(MenuScriptsTest, OpensOnTheLevelMenuWithThePlayCaption) {
  struct Case {
    int level;
    const char* caption;
  } cases[] = {{-1, "Play level: 1"},  // missing key first
               {5, "Play level: 5"},
               {145, "Play level: 145"},
               // Stored values out of range name the nearest level.
               {0, "Play level: 1"},
               {9999, "Play level: 145"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    open(c.level);
    EXPECT_EQ(engine->scene().find("Canvas/MenuLevel/Play")->getComponent<eng::Text>()->text(), c.caption);
    EXPECT_EQ(shown(), "MenuLevel MenuLevel/Pages");
  }
}

TEST_F(MenuScriptsTest, EachMoveShowsItsScreenAtOnceAndHidesTheOneLeftHalfASecondLater) {
  MenuScripts& m = open();
  struct Move {
    const char* operation;
    const char* now;    // screens shown right after the move
    const char* later;  // 0.5 s on
    const char* bools;
  } moves[] = {
      {"BackToMenu", "MenuLevel MenuLevel/Pages MenuMain", "MenuLevel/Pages MenuMain", "Back"},
      {"NextToOptions", "MenuMain Options", "Options", "Back Options"},
      {"BackToMenuFromOptionos", "MenuMain Options", "MenuMain", "Back"},
      {"BackToLevelPanel", "MenuLevel MenuMain", "MenuLevel", "Back Level"},
  };
  for (const auto& mv : moves) {
    SCOPED_TRACE(mv.operation);
    ASSERT_TRUE(m.callOperation(mv.operation));
    EXPECT_EQ(shown(), mv.now);
    EXPECT_EQ(bools(), mv.bools);
    frames(29);  // 0.48 s: still both
    EXPECT_EQ(shown(), mv.now);
    frames(2);
    EXPECT_EQ(shown(), mv.later);
    frames(30);
  }

  // A hide is never called off: the main menu left for the level menu and
  // entered again within the half second goes when the first hide comes due.
  m.BackToMenu();
  frames(40);
  m.BackToLevelPanel();
  frames(12);
  m.BackToMenu();
  EXPECT_EQ(shown(), "MenuLevel MenuMain");
  frames(20);
  EXPECT_EQ(shown(), "MenuLevel");
}

TEST_F(MenuScriptsTest, EverySecondReturnToTheLevelMenuStartsTheCountAgain) {
  base::log::setLevel(base::LogLevel::Debug);
  std::vector<std::string> lines;
  base::log::setSink([&](base::LogLevel, std::string_view l) { lines.emplace_back(l); });
  MenuScripts& m = open();
  std::vector<int> counts;
  for (int i = 0; i < 5; ++i) {
    m.BackToLevelPanel();
    counts.push_back(m.count);
  }
  EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 0, 1}));
  // Leaving for the main menu does not count.
  m.BackToMenu();
  EXPECT_EQ(m.count, 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "this is back to menu"), 5);
}

}  // namespace
