// The screen-space UI, headless: layout, presses, drags and labels, driven
// through Input's pointer events and the engine's frames as a player would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISystem.h"
#include "support/TestEngine.h"

namespace {

using eng::Object;
using eng::Rect;
using eng::Rgba;
using eng::Vec2;

// What buttons call.
class Counter : public eng::Component {
 public:
  // A press of Play must leave this at exactly 5: 0 means the press was lost, 10 that it was
  // delivered twice.
  int total = 0;
  std::vector<std::string> notes;
  // The names given here are what a binding's "operation" is matched against, and the parameter
  // type decides which argument it must carry: Add needs a number, Note needs a text. Renaming one
  // breaks the prefabs below, which bind by name.
  static void describe(eng::TypeBuilder<Counter>& b) {
    b.op("Add", &Counter::Add);
    b.op("Note", &Counter::Note);
  }
  void Add(int n) { total += n; }
  void Note(std::string s) { notes.push_back(std::move(s)); }
};

// Hears drags the way the level carousel does.
class DragRecorder : public eng::Component, public eng::DragHandler {
 public:
  std::vector<std::string> heard;
  static void describe(eng::TypeBuilder<DragRecorder>&) {}
  // Casting to int drops the fraction, so expected strings can be written in whole pixels. It
  // serves positions and deltas alike.
  static std::string at(Vec2 p) {
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
  void onBeginDrag(Vec2 s) override { heard.push_back("begin " + at(s)); }
  // The second vector is the movement since the previous pointer event, not since the pointer went
  // down: after a move to (362, 646), one to (380, 690) is logged as "18,44".
  void onDrag(Vec2 s, Vec2 d) override { heard.push_back("drag " + at(s) + " " + at(d)); }
  void onEndDrag(Vec2 s) override { heard.push_back("end " + at(s)); }
};

// On the 720x1280 screen Play covers x 260 to 460 and y 590 to 690, and Cover x 210 to 510 and y
// 490 to 790. Test points are chosen from these numbers. Label stretches over the whole button, so
// a tap in the middle lands on Label first and still has to reach the Button on its parent. Cover
// and Overlay start inactive; tests switch them on to block the button.
constexpr const char* kMenu = R"({"name": "Menu", "children": [
  {"name": "Counter", "components": [{"type": "Counter"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [
      {"type": "RectTransform", "sizeDelta": [200, 100]},
      {"type": "Image"},
      {"type": "Button", "onClick": [
        {"target": "Counter", "component": "Counter", "operation": "Add", "argument": 5},
        {"target": "Counter", "component": "Counter", "operation": "Note", "argument": "play"}]}],
     "children": [
      {"name": "Label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": "Play", "fontSize": 40}]}]},
    {"name": "Cover", "active": false, "components": [
      {"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image", "color": [0, 0, 0, 0.5]}]}]},
  {"name": "Overlay", "active": false, "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
    {"name": "Shade", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image", "color": [0, 0, 0, 0.5]}]}]}]})";

// ScrollRect and DragRecorder sit on the same object, so one drag both scrolls the content and is
// written down. The item's button targets "/Counter", an object at the root of the scene rather
// than in this prefab, so a test has to create it as well.
constexpr const char* kLevels = R"({"name": "Levels", "components": [{"type": "Canvas"}], "children": [
  {"name": "Scroll", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "Image", "color": [0, 0, 0, 0]},
    {"type": "ScrollRect", "content": "Scroll/Content", "horizontal": false},
    {"type": "DragRecorder"}],
   "children": [
    {"name": "Content", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
     "children": [
      {"name": "Item", "components": [
        {"type": "RectTransform", "sizeDelta": [200, 200]},
        {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "/Counter", "component": "Counter", "operation": "Add", "argument": 1}]}]}]}]}]})";

class UITest : public ::testing::Test {
 public:
  // Runs before each test, so every test has its own engine, render statistics and empty scene.
  // The component types are registered before any prefab is built, since the prefabs refer to them
  // by these names.
  void SetUp() override {
    assets.write("Prefabs/Menu.json", kMenu);
    assets.write("Prefabs/Levels.json", kLevels);
    engine = tapway::test::makeEngine(assets.path());
    engine->types().add<Counter>("Counter");
    engine->types().add<DragRecorder>("DragRecorder");
    engine->newEmptyScene();
  }
  // Without the clone suffix the root keeps its plain name, which is what lets tests look up paths
  // such as "Menu/Canvas/Play".
  Object* build(const std::string& prefab) {
    return engine->scene().instantiate(*engine->resources().get<eng::ObjectDef>(prefab), std::nullopt, std::nullopt,
                                       nullptr, /*cloneSuffix=*/false);
  }
  // Finds inactive objects too: tests use it to reach Cover and Overlay while these are still
  // hidden, in order to activate them.
  Object* find(const std::string& path) { return engine->scene().findPathAny(path); }
  void frame() { engine->frame(1.0 / 60); }
  // Each of these three helpers sends one event and then runs a frame, so the UI handles the
  // events one frame at a time. A test that wants several events within the same frame calls
  // input() directly and runs the frame itself.
  void down(Vec2 p) { engine->input().pointerDown(p), frame(); }
  void move(Vec2 p) { engine->input().pointerMove(p), frame(); }
  void up(Vec2 p) { engine->input().pointerUp(p), frame(); }
  eng::UISystem& ui() { return engine->ui(); }

  // Declared before the engine, and members are destroyed in reverse order, so the engine goes
  // first while the directory it was opened on still exists.
  tapway::test::TempDir assets{"tapway-ui"};
  std::unique_ptr<eng::Engine> engine;
};

// --- Layout --------------------------------------------------------------------

TEST_F(UITest, RectTransformsGiveScreenRects) {
  Object* canvas = engine->scene().createObject("Canvas");
  engine->scene().addComponent<eng::Canvas>(*canvas);
  // Anchored positions count y upwards while screen rects count it downwards from the top. For
  // "moved up", the centre goes from 640 to 540, and half the height of 100 puts the top at 490.
  // The size delta is added to the span between the anchors: stretched over 720 with -40 gives 680
  // wide, with a margin of 20 on each side.
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect screen;
  } cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {260, 590, 200, 100}},
      {"moved up", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 100}, {200, 100}, {270, 490, 200, 100}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 680, 1240}},
      {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {10, 20, 100, 50}},
      {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 50}, {610, 1220, 100, 50}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 120}, {0, 0, 720, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = engine->scene().createObject(c.name, canvas);
    auto* rt = engine->scene().addComponent<eng::RectTransform>(*o);
    rt->setAnchorMin(c.anchorMin);
    rt->setAnchorMax(c.anchorMax);
    rt->setPivot(c.pivot);
    rt->setAnchoredPosition(c.position);
    rt->setSizeDelta(c.size);
    auto r = ui().screenRect(*o);
    // An object that is not on screen gives no rect, so stop here rather than dereference an empty
    // result on the next line.
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.screen);
  }

  // A parent at half scale shrinks its children about its pivot.
  Object* panel = engine->scene().createObject("Panel", canvas);
  engine->scene().addComponent<eng::RectTransform>(*panel)->setSizeDelta({400, 400});
  // Scaled about its centre, the 400x400 panel shows as 200x200 with its top left at (260, 540).
  // Its bottom edge is then at 740, so Corner, 100 high and pinned to the bottom left, shows 50
  // high from 690.
  panel->setLocalScale({0.5f, 0.5f, 1});
  Object* fill = engine->scene().createObject("Fill", panel);
  auto* frt = engine->scene().addComponent<eng::RectTransform>(*fill);
  frt->setAnchorMin({0, 0});
  frt->setAnchorMax({1, 1});
  frt->setSizeDelta({0, 0});
  Object* corner = engine->scene().createObject("Corner", panel);
  auto* crt = engine->scene().addComponent<eng::RectTransform>(*corner);
  crt->setAnchorMin({0, 0});
  crt->setAnchorMax({0, 0});
  crt->setPivot({0, 0});
  crt->setSizeDelta({100, 100});
  Object* plain = engine->scene().createObject("NoRect", corner);  // takes its parent's rect
  EXPECT_EQ(*ui().screenRect(*panel), (Rect{260, 540, 200, 200}));
  EXPECT_EQ(*ui().screenRect(*fill), (Rect{260, 540, 200, 200}));
  EXPECT_EQ(*ui().screenRect(*corner), (Rect{260, 690, 50, 50}));
  EXPECT_EQ(*ui().screenRect(*plain), (Rect{260, 690, 50, 50}));

  // Inactive, or not under a canvas: not on screen.
  corner->setActive(false);
  EXPECT_FALSE(ui().screenRect(*corner));
  EXPECT_FALSE(ui().screenRect(*engine->scene().createObject("World")));
}

TEST_F(UITest, HitTestFindsTheTopmostRaycastTarget) {
  build("Prefabs/Menu");
  EXPECT_EQ(ui().hitTest({360, 640}), find("Menu/Canvas/Play/Label"));  // the child is drawn over its parent
  // Once the label is no raycast target, the same point falls through to the button's image behind
  // it.
  find("Menu/Canvas/Play/Label")->getComponent<eng::Text>()->setRaycastTarget(false);
  EXPECT_EQ(ui().hitTest({360, 640}), find("Menu/Canvas/Play"));
  EXPECT_EQ(ui().hitTest({260, 590}), find("Menu/Canvas/Play"));  // top-left corner is inside
  EXPECT_EQ(ui().hitTest({460, 640}), nullptr);                   // right edge is outside
  // Cover comes after Play among the canvas's children, so it is drawn later and wins the point
  // they share.
  find("Menu/Canvas/Cover")->setActive(true);
  EXPECT_EQ(ui().hitTest({360, 640}), find("Menu/Canvas/Cover"));
  find("Menu/Overlay")->setActive(true);
  // This point is outside both Play and Cover, so a hit here can come from nothing but the
  // full-screen Shade.
  EXPECT_EQ(ui().hitTest({10, 10}), find("Menu/Overlay/Shade"));
}

// --- Buttons -------------------------------------------------------------------

TEST_F(UITest, PressCallsTheBoundOperationsUnlessBlocked) {
  // One row per situation: setup changes the freshly built menu before any input, then the path is
  // played. A path needs at least two points, one to go down at and one to release at, even if
  // they are the same.
  struct Case {
    const char* name;
    std::function<void(UITest&)> setup;
    std::vector<Vec2> path;  // down at the first, moves, up at the last
    bool pressed;
  } cases[] = {
      {"a plain press", [](UITest&) {}, {{360, 640}, {360, 640}}, true},
      {"on the button's rect edge", [](UITest&) {}, {{261, 591}, {261, 591}}, true},
      {"not interactable",
       [](UITest& t) { t.find("Menu/Canvas/Play")->getComponent<eng::Button>()->setInteractable(false); },
       {{360, 640}, {360, 640}},
       false},
      {"inactive", [](UITest& t) { t.find("Menu/Canvas/Play")->setActive(false); }, {{360, 640}, {360, 640}}, false},
      {"covered by a later sibling",
       [](UITest& t) { t.find("Menu/Canvas/Cover")->setActive(true); },
       {{360, 640}, {360, 640}},
       false},
      {"under a cover that is no raycast target",
       [](UITest& t) {
         t.find("Menu/Canvas/Cover")->setActive(true);
         t.find("Menu/Canvas/Cover")->getComponent<eng::Image>()->setRaycastTarget(false);
       },
       {{360, 640}, {360, 640}},
       true},
      {"under a canvas sorted above",
       [](UITest& t) { t.find("Menu/Overlay")->setActive(true); },
       {{360, 640}, {360, 640}},
       false},
      {"over a canvas sorted below",
       [](UITest& t) {
         // At -1 the overlay sorts beneath the menu's canvas. It still fills the screen, so this
         // row shows that sorting, not coverage, decides who gets the press.
         t.find("Menu/Overlay")->setActive(true);
         t.find("Menu/Overlay")->getComponent<eng::Canvas>()->setSortingOrder(-1);
       },
       {{360, 640}, {360, 640}},
       true},
      {"released off the button", [](UITest&) {}, {{360, 640}, {360, 900}}, false},
      {"went off and came back (no drag handler here)", [](UITest&) {}, {{360, 640}, {360, 900}, {360, 640}}, true},
      {"went down off the button", [](UITest&) {}, {{360, 900}, {360, 640}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each row keeps one row's setup and counts from leaking into the next.
    engine->newEmptyScene();
    build("Prefabs/Menu");
    c.setup(*this);
    down(c.path.front());
    // Sends the points strictly between the first and the last. A two-point path skips the loop;
    // the three-point one makes a single move to (360, 900). Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < c.path.size(); ++i) move(c.path[i]);
    up(c.path.back());
    auto* counter = find("Menu/Counter")->getComponent<Counter>();
    EXPECT_EQ(counter->total, c.pressed ? 5 : 0);
    // Both bindings of the one onClick list must have run, each with its own kind of argument, or
    // neither.
    EXPECT_EQ(counter->notes, c.pressed ? std::vector<std::string>{"play"} : std::vector<std::string>{});
  }
}

// Reads the game's taps the way the runner does, once a frame.
class TapProbe : public eng::Component {
 public:
  std::vector<bool> taps;
  static void describe(eng::TypeBuilder<TapProbe>&) {}
  // Adds one entry per frame, so the index in taps is the frame number since the probe was
  // created. The UI's claim on a pointer has to be settled by the time components update, or a
  // press on a button would read as a tap here.
  void update() override { taps.push_back(engine().input().tapped()); }
};

TEST_F(UITest, APointerDownOnTheUIIsNoTapOfTheGame) {
  engine->types().add<TapProbe>("TapProbe");
  struct Case {
    const char* name;
    std::function<void(UITest&)> setup;
    // Feeds Input directly rather than through down() and up(), so that everything a row sends
    // falls within one frame.
    std::function<void(eng::Input&)> input;
    bool tapped;
  } cases[] = {
      {"on a button", [](UITest&) {},
       [](eng::Input& in) {
         in.pointerDown({360, 640});
       },
       false},
      {"on a button that is not interactable",
       [](UITest& t) { t.find("Menu/Canvas/Play")->getComponent<eng::Button>()->setInteractable(false); },
       [](eng::Input& in) {
         // A button that cannot be pressed still covers the game behind it, so the pointer is
         // taken all the same.
         in.pointerDown({360, 640});
       },
       false},
      {"on a plain image", [](UITest& t) { t.find("Menu/Canvas/Cover")->setActive(true); },
       [](eng::Input& in) {
         // This point is on Cover (y 490 to 790) but above Play (from y 590), so the image alone
         // decides the outcome.
         in.pointerDown({360, 520});
       },
       false},
      {"off the UI", [](UITest&) {},
       [](eng::Input& in) {
         in.pointerDown({100, 100});
       },
       true},
      {"on an image that is no raycast target",
       [](UITest& t) {
         t.find("Menu/Canvas/Cover")->setActive(true);
         t.find("Menu/Canvas/Cover")->getComponent<eng::Image>()->setRaycastTarget(false);
       },
       [](eng::Input& in) {
         in.pointerDown({360, 520});
       },
       true},
      {"where a hidden canvas would cover", [](UITest&) {},
       [](eng::Input& in) {
         // Shade would cover this point if Overlay were active. Hidden, it must not take the tap.
         in.pointerDown({10, 10});
       },
       true},
      {"one down on a button, one off the UI", [](UITest&) {},
       [](eng::Input& in) {
         // Two pointer downs in the same frame: the first belongs to the button, the second to the
         // game. The claim is per pointer down, so the first must not swallow the second.
         in.pointerDown({360, 640});
         in.pointerUp({360, 640});
         in.pointerDown({100, 100});
       },
       true},
      {"a tap without a position", [](UITest&) {}, [](eng::Input& in) { in.tap(); }, true},
      {"Space", [](UITest&) {}, [](eng::Input& in) { in.keyDown("Space"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine->newEmptyScene();
    build("Prefabs/Menu");
    // The probe is created anew in each row, after the scene is replaced, so taps starts empty.
    auto* probe = engine->scene().addComponent<TapProbe>(*engine->scene().createObject("Probe"));
    c.setup(*this);
    frame();
    c.input(engine->input());
    frame();
    // Releases whatever pointer the row left down before the next row starts. The frame after it
    // must read false, which shows that a tap lasts a single frame, even for Space, which is never
    // released here.
    engine->input().pointerUp({360, 640});
    frame();
    EXPECT_EQ(probe->taps, (std::vector<bool>{false, c.tapped, false}));
  }
}

// Each row spoils one part of a binding: operation, component type, argument or target. The error
// has to name both the prefab and the trouble, so that someone editing data can find the spot.
TEST_F(UITest, BadBindingsAreRefusedNamingFileAndField) {
  build("Prefabs/Menu");
  struct Case {
    const char* binding;
    const char* mention;
  } cases[] = {
      {R"({"target": "Counter", "component": "Counter", "operation": "Nope"})", "no operation \"Nope\""},
      {R"({"target": "Counter", "component": "Nobody", "operation": "Add", "argument": 1})",
       "no component type \"Nobody\""},
      {R"({"target": "Counter", "component": "Counter", "operation": "Add"})", "needs a number"},
      {R"({"target": "Counter", "component": "Counter", "operation": "Note", "argument": 3})", "needs a text"},
      {R"({"target": "Counter", "component": "Counter"})", "onClick[0].operation"},
      {R"({"target": "Gone", "component": "Counter", "operation": "Add", "argument": 1})",
       "no object at path \"Gone\""},
      {R"({"target": "Counter", "component": "Counter", "operation": "Add", "argument": [1]})", "a number or a text"},
  };
  eng::DataLoader loader(*engine);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.binding);
    // The wrapper is valid in itself and holds a child named Counter, so the binding under test is
    // the one thing that can be refused.
    const std::string text = R"({"name": "Bad", "children": [{"name": "Counter", "components": [{"type": "Counter"}]}],
        "components": [{"type": "Button", "onClick": [)" +
                             std::string(c.binding) + "]}]}";
    const std::size_t before = engine->scene().objectCount();
    // Parsing and instantiating share one try block, because the test does not mind which of the
    // two refuses the binding. An exception that is not a DataError is not caught here and fails
    // the test.
    try {
      auto def = loader.parseTemplate(text, "Prefabs/Bad");
      engine->scene().instantiate(*def);
      ADD_FAILURE() << "accepted";
    } catch (const eng::DataError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("Prefabs/Bad"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.mention), std::string::npos) << msg;
    }
    EXPECT_EQ(engine->scene().objectCount(), before);  // nothing half-built
  }
}

// --- Drags ---------------------------------------------------------------------

TEST_F(UITest, DragOnAScrollViewMovesTheContentAndPressesNothing) {
  // Created before the prefab is built, so that the item's binding to "/Counter" has an object to
  // find.
  engine->scene().addComponent<Counter>(*engine->scene().createObject("Counter"));
  build("Prefabs/Levels");
  auto* recorder = find("Levels/Scroll")->getComponent<DragRecorder>();
  auto* content = find("Levels/Scroll/Content")->getComponent<eng::RectTransform>();
  Object* item = find("Levels/Scroll/Content/Item");

  down({360, 640});  // on the item's button
  move({362, 646});  // under the threshold: nothing yet
  EXPECT_TRUE(recorder->heard.empty());
  EXPECT_FALSE(ui().dragging());
  // Now (20, 50) away from where the pointer went down, which is past the threshold, so the drag
  // begins at this point.
  move({380, 690});
  EXPECT_TRUE(ui().dragging());
  move({380, 740});
  up({380, 740});
  EXPECT_FALSE(ui().dragging());
  // The first delta is taken from the last move, (362, 646), so the 6 pixels travelled under the
  // threshold are never scrolled. The content moves 44 + 50 = 94 although the pointer went down
  // 100, and the 18 sideways is dropped because horizontal is false.
  EXPECT_EQ(recorder->heard,
            (std::vector<std::string>{"begin 380,690", "drag 380,690 18,44", "drag 380,740 0,50", "end 380,740"}));
  // Vertical only; the pointer went 94 pixels down the screen.
  EXPECT_EQ(content->anchoredPosition(), (Vec2{0, -94}));
  // The item started with its top at 540, and 94 further down the screen makes 634.
  EXPECT_EQ(*ui().screenRect(*item), (Rect{260, 634, 200, 200}));
  // The pointer went down on the item's button and was released within its rect, yet the drag took
  // the press away. Without a drag handler above it, as in the menu, such a press would still
  // count.
  EXPECT_EQ(engine->scene().find("Counter")->getComponent<Counter>()->total, 0);

  // A wobble under the threshold is still a press of the item, and no drag.
  recorder->heard.clear();
  // Asked for again because the scroll moved the item: its centre is now (360, 734).
  Vec2 c = ui().screenRect(*item)->center();
  down(c);
  move({c.x + 5, c.y - 5});
  up({c.x + 5, c.y - 5});
  EXPECT_TRUE(recorder->heard.empty());
  EXPECT_EQ(engine->scene().find("Counter")->getComponent<Counter>()->total, 1);

  // All in one frame, released far away without a move in between.
  engine->input().pointerDown(c);
  // The release is 300 pixels from the press, so it passes the threshold by itself. The whole drag
  // has to be reported within this one frame, and the button must stay unpressed: the total
  // remains 1 from the wobble before.
  engine->input().pointerUp({c.x, c.y + 300});
  frame();
  EXPECT_EQ(recorder->heard.size(), 3u);  // begin, drag, end
  EXPECT_EQ(engine->scene().find("Counter")->getComponent<Counter>()->total, 1);
}

// --- Drawing -------------------------------------------------------------------

namespace {
// The extent of the lit pixels. x0 starts beyond any screen column and x1 before the first, so the
// first lit pixel sets both. If nothing is lit, x0 stays larger than x1, and a check on their
// middle fails by a wide margin.
struct Lit {
  int count = 0, x0 = 1 << 20, x1 = -1;
};
// Counts pixels whose red is above 128, so white and pure red text both count while the black
// background does not. The right and bottom edges of the rect are excluded.
Lit litIn(const eng::FrameImage& img, const Rect& r) {
  Lit l;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
      if (img.at(x, y).r > 128) {
        ++l.count;
        l.x0 = std::min(l.x0, x);
        l.x1 = std::max(l.x1, x);
      }
  return l;
}
}  // namespace

TEST_F(UITest, LabelsDrawTextInTheirRectAndRenderOnlyOnChange) {
  Object* canvas = engine->scene().createObject("Canvas");
  engine->scene().addComponent<eng::Canvas>(*canvas);
  Object* label = engine->scene().createObject("Score", canvas);
  engine->scene().addComponent<eng::RectTransform>(*label)->setSizeDelta({600, 100});
  auto* text = engine->scene().addComponent<eng::Text>(*label);
  text->setText("Score 120");
  text->setFontSize(48);
  text->setBold(true);
  text->setColor({1, 1, 1, 1});
  const Rect rect = *ui().screenRect(*label);  // (60, 590, 600, 100)
  auto& r = engine->renderer();

  struct Case {
    eng::TextAnchor anchor;
    const char* name;
  } cases[] = {{eng::TextAnchor::Left, "left"}, {eng::TextAnchor::Center, "centre"}, {eng::TextAnchor::Right, "right"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Alignment changes the rendered text, so each of the three values costs one new texture,
    // which the count after the loop relies on.
    text->setAlignment(c.anchor);
    eng::FrameImage img = r.captureFrame();
    Lit in = litIn(img, rect);
    // A minimum amount of lit pixels, so that a blank or nearly blank frame cannot pass the
    // position checks below.
    EXPECT_GT(in.count, 500);
    EXPECT_EQ(litIn(img, {0, 0, 720, rect.y}).count, 0);                                // nothing above
    EXPECT_EQ(litIn(img, {0, rect.y + rect.h, 720, 1280 - rect.y - rect.h}).count, 0);  // or below
    if (c.anchor == eng::TextAnchor::Left) {
      EXPECT_LT(in.x0 - rect.x, 10);
    } else if (c.anchor == eng::TextAnchor::Right) {
      EXPECT_LT(rect.x + rect.w - in.x1, 10);
    } else {
      EXPECT_NEAR((in.x0 + in.x1) / 2.0, 360, 3);
    }
  }
  EXPECT_EQ(r.stats().textRendered, 3u);  // one per alignment

  // Unchanged frames and a new colour reuse the texture; new text makes one.
  r.captureFrame();
  // Colour is applied when the texture is drawn and is not part of it, so the count must stay at
  // 3.
  text->setColor({1, 0, 0, 1});
  eng::FrameImage red = r.captureFrame();
  EXPECT_EQ(r.stats().textRendered, 3u);
  EXPECT_GT(litIn(red, rect).count, 500);
  text->setText("Score 121");
  r.captureFrame();
  EXPECT_EQ(r.stats().textRendered, 4u);
}

TEST_F(UITest, ButtonLooksFadedWhenNotInteractableAndDarkerWhileHeld) {
  build("Prefabs/Menu");
  // Hides the text so that the sampled pixel (300, 600), which is inside Play, shows nothing but
  // the button's image.
  find("Menu/Canvas/Play/Label")->setActive(false);
  auto* button = find("Menu/Canvas/Play")->getComponent<eng::Button>();
  // White over the black of a scene without a camera.
  EXPECT_EQ(engine->renderer().captureFrame().at(300, 600), (Rgba{255, 255, 255, 255}));
  // The pointer stays down while the frame is captured; the matching up() below ends the held look
  // before the button is disabled.
  down({360, 640});
  EXPECT_EQ(engine->renderer().captureFrame().at(300, 600), (Rgba{200, 200, 200, 255}));
  up({360, 640});
  button->setInteractable(false);
  Rgba faded = engine->renderer().captureFrame().at(300, 600);
  EXPECT_NEAR(faded.r, 100, 2);  // 200/255 of white at half opacity
}

}  // namespace

// --- Readying ahead ---------------------------------------------------------

// What a painter is asked to draw, one line a call.
struct PaintLog final : eng::ScreenPainter {
  // Calls are kept in drawing order, so comparing two logs also compares what lies over what.
  // Colours are not logged.
  std::vector<std::string> calls;
  // Floats are printed with six decimals, so two logs are equal only if their rects agree that
  // closely.
  static std::string at(const Rect& r) {
    return " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
  }
  void fillRect(const Rect& rect, eng::Color) override { calls.push_back("fill" + at(rect)); }
  void drawSprite(const eng::Sprite&, const eng::Affine2& a, eng::Color) override {
    calls.push_back("sprite at " + std::to_string(a.origin.x) + "," + std::to_string(a.origin.y));
  }
  void drawText(eng::TextSlot&, const std::string& text, const eng::TextStyle&, const Rect& rect, eng::Color) override {
    calls.push_back("text " + text + at(rect));
  }
};

// Lists what a hidden panel would draw, then shows the panel and draws the overlay for real. The
// two logs must agree, apart from the graphic that is off screen.
TEST_F(UITest, WhatAScreenWouldDrawIsWhatDrawingItDrawsOnScreen) {
  // A hidden panel (a screen not shown yet) under a canvas: a label, a
  // half-scale box with a fill, a child that stays hidden, one off screen.
  Object* canvas = engine->scene().createObject("Canvas");
  engine->scene().addComponent<eng::Canvas>(*canvas);
  // Leaves the anchors and pivot at their defaults, which centre the object on its parent, and
  // offsets it from there by position.
  auto rectOf = [&](Object* o, Vec2 size, Vec2 position = {}) {
    auto* rt = engine->scene().addComponent<eng::RectTransform>(*o);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(position);
  };
  Object* panel = engine->scene().createObject("Panel", canvas);
  rectOf(panel, {600, 800});
  engine->scene().addComponent<eng::Image>(*panel);
  Object* label = engine->scene().createObject("Label", panel);
  rectOf(label, {400, 80}, {0, 300});
  engine->scene().addComponent<eng::Text>(*label)->setText("Levels");
  Object* box = engine->scene().createObject("Box", panel);
  rectOf(box, {200, 200});
  // Scale has to reach the children's rects: Fill's 100x100 at 20 to the right becomes 50x50 at 10
  // to the right, so its top left is (345, 615).
  box->setLocalScale({0.5f, 0.5f, 1});
  Object* fill = engine->scene().createObject("Fill", box);
  rectOf(fill, {100, 100}, {20, 0});
  engine->scene().addComponent<eng::Image>(*fill);
  Object* hidden = engine->scene().createObject("Hidden", panel);
  rectOf(hidden, {100, 100});
  engine->scene().addComponent<eng::Image>(*hidden);
  hidden->setActive(false);
  Object* away = engine->scene().createObject("Away", panel);
  rectOf(away, {100, 100}, {2000, 0});
  engine->scene().addComponent<eng::Text>(*away)->setText("Next page");
  // The panel itself being inactive must not empty the list, whereas Hidden, inactive beneath it,
  // must still be left out.
  panel->setActive(false);

  PaintLog readied;
  for (const eng::UISystem::Drawn& d : eng::UISystem::drawnUnder(*panel)) d.graphic->draw(readied, d.rect, {});
  panel->setActive(true);
  PaintLog drawn;
  ui().drawOverlay(drawn);
  // Four graphics: the panel's image, Label, Fill and Away. Box has none and Hidden is inactive.
  // The assertion also protects back() and pop_back() below from an empty list.
  ASSERT_EQ(drawn.calls.size(), 4u);
  EXPECT_EQ(drawn.calls.back().rfind("text Next page", 0), 0u) << "drawing draws what is off screen too";
  // Away was created last, so it is drawn last and can be taken off the end. The list made in
  // advance leaves it out, as its left edge is at 2310 on a screen 720 wide.
  drawn.calls.pop_back();
  EXPECT_EQ(readied.calls, drawn.calls);
  EXPECT_TRUE(eng::UISystem::drawnUnder(*engine->scene().createObject("World")).empty()) << "not under a canvas";
}

// The texture may be reused as long as the line fits, so the rows change the width and count what
// is made. "Levels" is made once for three widths. The longer caption is made at 600, and again at
// 200 and at 180, since each wrapping width gives its own texture.
TEST_F(UITest, AOneLineLabelThatFitsIsMadeOnceWhateverWidthItIsLaidOutAt) {
  // A screen that pulses in scale as it opens lays its labels out at a new
  // width every frame.
  Object* canvas = engine->scene().createObject("Canvas");
  engine->scene().addComponent<eng::Canvas>(*canvas);
  Object* label = engine->scene().createObject("Label", canvas);
  auto* rt = engine->scene().addComponent<eng::RectTransform>(*label);
  auto* text = engine->scene().addComponent<eng::Text>(*label);
  text->setFontSize(40);
  text->setColor({1, 1, 1, 1});
  auto& r = engine->renderer();
  struct Case {
    const char* text;
    float width;
    bool made;  // a new texture
  };
  // One that does not fit is wrapped at the width it has (at 40 pixels the
  // caption on one line is some 290 wide).
  for (const Case c : {Case{"Levels", 400, true}, Case{"Levels", 344, false}, Case{"Levels", 416, false},
                       Case{"Play level: 12", 600, true}, Case{"Play level: 12", 200, true},
                       Case{"Play level: 12", 180, true}}) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
    // Set again on every row, even when the string is the same, so setting an unchanged text must
    // not cause a new texture either.
    text->setText(c.text);
    rt->setSizeDelta({c.width, 200});
    // The statistic keeps counting across rows, so each row compares it with its own starting
    // value, read before the capture.
    const std::uint64_t before = r.stats().textRendered;
    const Lit lit = litIn(r.captureFrame(), *ui().screenRect(*label));
    EXPECT_EQ(r.stats().textRendered - before, c.made ? 1u : 0u);
    EXPECT_LE(lit.x1 - lit.x0 + 1, c.width) << "within its rect";
    // A texture made at width 400 must still sit in the middle when drawn at 344 or 416. This
    // check also catches a frame with no text, which the width check above would let through.
    EXPECT_NEAR((lit.x0 + lit.x1) / 2.0, 360, 3) << "centred";
  }
}
