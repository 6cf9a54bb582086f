// The level pages carousel, headless: the page it opens on, snapping and
// flicking when a drag ends, the slide, the page buttons, and scenes with
// fewer pages than the game's twelve. Drags and presses go through the UI as
// a player's finger would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "core/Prefs.h"
#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"
#include "flow/ScrollSnapRect.h"
#include "support/TestEngine.h"

namespace {

using eng::Vec2;
using tapway::ScrollSnapRect;
using Json = nlohmann::json;

constexpr double kFrame = 1.0 / 60;

struct Layout {
  int pages = 12;         // children of the scroll view's content
  int contents = 12;      // entries of `page`
  bool vertical = false;  // pages top to bottom
};

// A canvas with the level menu: the scroll view (720 x 640 in the middle of
// the screen) whose content holds the pages, each with its page content
// "Levels", and the two page buttons below it.
Json menuScene(const Layout& l) {
  auto rect = [](Json min, Json max, Json size, Json pos = Json::array({0, 0})) {
    return Json{{"type", "RectTransform"},
                {"anchorMin", min},
                {"anchorMax", max},
                {"sizeDelta", size},
                {"anchoredPosition", pos}};
  };
  Json pages = Json::array(), contents = Json::array();
  for (int i = 0; i < l.pages; ++i) {
    const std::string name = "Page" + std::to_string(i);
    pages.push_back({{"name", name},
                     {"components", {rect({0.5, 0.5}, {0.5, 0.5}, {720, 640}), {{"type", "Image"}}}},
                     {"children", {{{"name", "Levels"}}}}});
    if (i < l.contents) contents.push_back("/Canvas/Scroll/Content/" + name + "/Levels");
  }
  auto button = [&](const char* name, int x) {
    return Json{
        {"name", name},
        {"components", {rect({0.5, 0}, {0.5, 0}, {120, 120}, {x, 100}), {{"type", "Image"}}, {{"type", "Button"}}}}};
  };
  Json snap = {
      {"type", "ScrollSnapRect"}, {"page", contents}, {"prevButton", "/Canvas/Prev"}, {"nextButton", "/Canvas/Next"}};
  // The carousel before the scroll view: it takes the drag's starting point
  // before the content follows the finger.
  Json scroll = {
      {"name", "Scroll"},
      {"components",
       {rect({0, 0.25}, {1, 0.75}, {0, 0}),
        {{"type", "Image"}, {"color", {0, 0, 0, 0}}},
        snap,
        {{"type", "ScrollRect"},
         {"content", "/Canvas/Scroll/Content"},
         {"horizontal", !l.vertical},
         {"vertical", l.vertical}}}},
      {"children",
       {{{"name", "Content"}, {"components", {rect({0.5, 0.5}, {0.5, 0.5}, {0, 0})}}, {"children", pages}}}}};
  return {{"name", "Menu"},
          {"objects",
           {{{"name", "Canvas"},
             {"components", {{{"type", "Canvas"}}}},
             {"children", {scroll, button("Prev", -200), button("Next", 200)}}}}}};
}

class ScrollSnapRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = tapway::test::makeEngine();
    tapway::registerFlowTypes(engine->types());
  }

  // A fresh scene on "ValueMaxLevel" = level; its first frame runs the
  // carousel's first activation.
  ScrollSnapRect& open(int level, const Layout& l = {}, int startingPage = 0) {
    engine->newEmptyScene();
    engine->store().setInt(tapway::keys::ValueMaxLevel, level);
    Json scene = menuScene(l);
    scene["objects"][0]["children"][0]["components"][2]["startingPage"] = startingPage;
    engine->scene().instantiateScene(*eng::DataLoader(*engine).parseScene(scene.dump(), "Test/Menu.json"));
    frame();
    return *ScrollSnapRect::_instance;
  }
  void frame() { engine->frame(kFrame); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  eng::Object* find(const std::string& path) { return engine->scene().findPathAny(path); }
  Vec2 content() { return find("Canvas/Scroll/Content")->getComponent<eng::RectTransform>()->anchoredPosition(); }
  // The content position that shows page i: 720 (or 640) units apart.
  static Vec2 pageAt(int i, bool vertical = false) {
    return vertical ? Vec2{0, static_cast<float>(640 * i - 3520)} : Vec2{static_cast<float>(3960 - 720 * i), 0};
  }
  // Which page contents are shown.
  std::vector<int> shown(int pages = 12) {
    std::vector<int> out;
    for (int i = 0; i < pages; ++i)
      if (find("Canvas/Scroll/Content/Page" + std::to_string(i) + "/Levels")->activeSelf()) out.push_back(i);
    return out;
  }
  bool active(const char* path) { return find(path)->activeSelf(); }
  void press(const char* path) {
    const Vec2 at = engine->ui().screenRect(*find(path))->center();
    engine->input().pointerDown(at);
    frame();
    engine->input().pointerUp(at);
    frame();
  }
  // The finger goes down in the middle of the pages, moves by `by` in four
  // frames and is lifted `seconds` after it first moved.
  void drag(Vec2 by, double seconds) {
    const Vec2 from{360, 640};
    engine->input().pointerDown(from);
    frame();
    const int hold = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 1; i <= hold; ++i) {
      if (i <= 4) engine->input().pointerMove(from + by * (static_cast<float>(i) / 4));
      frame();
    }
    engine->input().pointerUp(from + by);
    frame();
  }

  std::unique_ptr<eng::Engine> engine;
};

TEST_F(ScrollSnapRectTest, OpensOnThePageOfTheHighestLevelReached) {
  struct Case {
    int level;
    int page;
  } cases[] = {{0, 0}, {1, 0}, {12, 0}, {13, 1}, {24, 1}, {25, 2}, {132, 10}, {133, 11}, {145, 11}, {1000, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    ScrollSnapRect& s = open(c.level);
    EXPECT_EQ(s.startingPage, c.page);
    EXPECT_EQ(s.count, c.page);
    EXPECT_EQ(s._currentPage, c.page);
    EXPECT_EQ(content(), pageAt(c.page));
    EXPECT_EQ(shown(), std::vector<int>{c.page});
    EXPECT_EQ(active("Canvas/Prev"), c.page > 0);
    EXPECT_EQ(active("Canvas/Next"), c.page < 11);
  }
  // Pages one viewport apart, the content as wide as all of them.
  auto* rt = find("Canvas/Scroll/Content")->getComponent<eng::RectTransform>();
  EXPECT_EQ(rt->sizeDelta(), (Vec2{8640, 0}));
  EXPECT_EQ(find("Canvas/Scroll/Content/Page0")->getComponent<eng::RectTransform>()->anchoredPosition(),
            (Vec2{-3960, 0}));
  EXPECT_EQ(*engine->ui().screenRect(*find("Canvas/Scroll/Content/Page11")), (eng::Rect{0, 320, 720, 640}));
  EXPECT_EQ(ScrollSnapRect::_instance->_fastSwipeThresholdMaxLimit, 720);

  // A negative level leaves the page the scene gave; one beyond the pages is
  // held to the last.
  ScrollSnapRect& s = open(-3, {}, 4);
  EXPECT_EQ(s._currentPage, 4);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(shown(), std::vector<int>{4});
  EXPECT_EQ(open(-3, {}, 40)._currentPage, 11);
}

TEST_F(ScrollSnapRectTest, ADragEndsOnTheNearestPageOrOnePageOnAfterAFlick) {
  struct Case {
    const char* name;
    int level;  // 70 opens page 5
    Vec2 by;    // the finger's move, y down
    double seconds;
    int page;
    bool vertical = false;
    float timeScale = 1;
  } cases[] = {
      {"a quick 150 to the left: the next page", 70, {-150, 0}, 0.2, 6},
      {"a quick 150 to the right: the page before", 70, {150, 0}, 0.2, 4},
      {"the same, slowly: back to where it was", 70, {-150, 0}, 0.4, 5},
      {"a quick 100 is too short for a flick", 70, {-100, 0}, 0.2, 5},
      {"a quick 101 is a flick", 70, {-101, 0}, 0.2, 6},
      {"a quick 1200 is no flick but lands nearest", 70, {-1200, 0}, 0.2, 7},
      {"halfway between two pages: the lower one", 70, {-360, 0}, 0.4, 5},
      {"flicked past the last page: back onto it", 140, {-150, 0}, 0.2, 11},
      {"flicked before the first page: back onto it", 1, {150, 0}, 0.2, 0},
      {"quick in real time while the game runs three times as fast", 70, {-150, 0}, 0.2, 6, false, 3},
      {"pages top to bottom: a quick 150 up", 70, {0, -150}, 0.2, 6, true},
      {"pages top to bottom: slowly", 70, {0, -150}, 0.4, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollSnapRect& s = open(c.level, {.vertical = c.vertical});
    engine->time().timeScale = c.timeScale;
    drag(c.by, c.seconds);
    EXPECT_EQ(s._currentPage, c.page);
    EXPECT_EQ(s.count, c.page) << "the buttons go on from the page the drag landed on";
    EXPECT_FALSE(s._dragging);
    frames(120);
    EXPECT_FALSE(s._lerp);
    EXPECT_EQ(content(), pageAt(c.page, c.vertical));
    // The page landed on shows its entries, with the pages either side of
    // it that the next drag may pull in; none further off.
    std::vector<int> near;
    for (int i = std::max(c.page - 1, 0); i <= std::min(c.page + 1, 11); ++i) near.push_back(i);
    EXPECT_EQ(shown(), near);
    engine->time().timeScale = 1;
  }
}

TEST_F(ScrollSnapRectTest, WhatADragPullsInShowsItsEntriesAndTheButtonsFollowIt) {
  // The finger down and moving: the neighbours it uncovers are there
  // before it is lifted.
  open(70);
  ASSERT_EQ(shown(), std::vector<int>{5});
  engine->input().pointerDown({360, 640});
  frame();
  engine->input().pointerMove({200, 640});
  frame();
  EXPECT_EQ(shown(), (std::vector<int>{4, 5, 6}));
  engine->input().pointerUp({200, 640});
  frames(60);

  // Onto the last page by the button, back by a drag: the next button is
  // there again, and takes the player on from where the drag left them.
  ScrollSnapRect& t = open(130);
  press("Canvas/Next");
  frames(60);
  ASSERT_FALSE(active("Canvas/Next"));
  drag({150, 0}, 0.2);
  frames(60);
  EXPECT_EQ(t._currentPage, 10);
  EXPECT_TRUE(active("Canvas/Next"));
  press("Canvas/Next");
  frames(60);
  EXPECT_EQ(t._currentPage, 11);
  EXPECT_EQ(t.count, 11);
  EXPECT_TRUE(find("Canvas/Scroll/Content/Page11/Levels")->activeSelf());
}

TEST_F(ScrollSnapRectTest, TheSlideEasesInAndStopsExactlyOnThePage) {
  ScrollSnapRect& s = open(1);
  press("Canvas/Next");
  // The press lands in the frame the finger is lifted, and the slide takes
  // a sixth of the way at once (10 per second over 1/60 s).
  EXPECT_TRUE(s._lerp);
  EXPECT_NEAR(content().x, 3960 - 720.0f / 6, 0.01f);
  int framesToArrive = 0;
  while (s._lerp && framesToArrive < 600) frame(), ++framesToArrive;
  EXPECT_EQ(content(), pageAt(1));
  EXPECT_LT(framesToArrive, 60);

  // A new drag stops a slide where it is.
  press("Canvas/Next");
  engine->input().pointerDown({360, 640});
  frame();
  engine->input().pointerMove({300, 640});
  frame();
  EXPECT_FALSE(s._lerp);
  const Vec2 held = content();
  frames(5);
  EXPECT_EQ(content(), held);
}

TEST_F(ScrollSnapRectTest, PageButtonsSlideAndKeepThePagesNearTheCurrentOneShown) {
  ScrollSnapRect& s = open(1);
  struct Step {
    const char* button;
    int page, count;
    std::vector<int> shown;
  } steps[] = {
      {"Canvas/Next", 1, 1, {0, 1}}, {"Canvas/Next", 2, 2, {1, 2}},    {"Canvas/Next", 3, 3, {2, 3}},
      {"Canvas/Prev", 2, 2, {2, 3}}, {"Canvas/Prev", 1, 1, {0, 1, 2}},  // back on page 1, page 0 comes back too
      {"Canvas/Prev", 0, 0, {0, 1}},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(std::string(st.button) + " to page " + std::to_string(st.page));
    press(st.button);
    EXPECT_EQ(s._currentPage, st.page);
    EXPECT_EQ(s.count, st.count);
    EXPECT_EQ(shown(), st.shown);
    frames(60);
    EXPECT_EQ(content(), pageAt(st.page));
  }
  EXPECT_FALSE(active("Canvas/Prev"));

  // Onto the last page: the next button goes, the last page shows.
  open(130);
  press("Canvas/Next");
  EXPECT_EQ(shown(), (std::vector<int>{10, 11}));
  EXPECT_FALSE(active("Canvas/Next"));

  // While a level is played the buttons are left as they are.
  ScrollSnapRect& t = open(1);
  t.CheckScroll = false;
  press("Canvas/Next");
  EXPECT_EQ(t._currentPage, 1);
  EXPECT_FALSE(active("Canvas/Prev"));
}

TEST_F(ScrollSnapRectTest, SetpageReopensTheProgressPageEvenWhileTheMapIsHidden) {
  ScrollSnapRect& s = open(1);
  press("Canvas/Next");
  s.disableALl();
  EXPECT_TRUE(shown().empty());
  find("Canvas")->setActive(false);
  engine->store().setInt(tapway::keys::ValueMaxLevel, 40);
  s.Setpage();
  EXPECT_EQ(s._currentPage, 3);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(content(), pageAt(3));
  EXPECT_EQ(shown(), std::vector<int>{3});
  EXPECT_EQ(s._fastSwipeThresholdMaxLimit, 720);
}

TEST_F(ScrollSnapRectTest, FewerPagesThanTwelveNeverReachPastWhatThereIs) {
  struct Case {
    const char* name;
    Layout layout;
    int level;
    int page;
  } cases[] = {
      {"three pages, level 100", {.pages = 3, .contents = 3}, 100, 2},
      {"three pages, level 13", {.pages = 3, .contents = 3}, 13, 1},
      {"twelve pages, five contents", {.pages = 12, .contents = 5}, 140, 11},
      {"one page", {.pages = 1, .contents = 1}, 30, 0},
      {"no pages at all", {.pages = 0, .contents = 0}, 30, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollSnapRect& s = open(c.level, c.layout);
    EXPECT_EQ(s._currentPage, c.page);
    EXPECT_EQ(s.startingPage, c.page);
    // The last page there is has no next button; pressing on past it (or
    // before the first) stays put.
    const bool last = c.page == std::max(c.layout.pages - 1, 0);
    EXPECT_EQ(active("Canvas/Next"), !last);
    if (!last) press("Canvas/Next");
    s.LerpToPage(50);
    s.LerpToPage(-50);
    drag({-150, 0}, 0.2);
    frames(60);
    EXPECT_LE(s._currentPage, std::max(c.layout.pages - 1, 0));
  }
}

}  // namespace
