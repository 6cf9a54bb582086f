// The lifecycle and frame order of components, counted call by call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/Engine.h"
#include "support/TestEngine.h"

namespace {

using eng::Engine;
using eng::Object;

// Records every hook into a shared journal as "<name>.<hook>".
struct Journal {
  std::vector<std::string> lines;
  std::string joined() const {
    std::string s;
    for (auto& l : lines) s += (s.empty() ? "" : " ") + l;
    return s;
  }
};
Journal* g_journal = nullptr;

class Recorder : public eng::Component {
 public:
  std::string label = "r";
  int value = 0;
  static void describe(eng::TypeBuilder<Recorder>& b) {
    b.field("label", &Recorder::label);
    b.field("value", &Recorder::value);
    b.op("Ping", &Recorder::Ping);
    b.op("Add", &Recorder::Add);
  }
  void note(const std::string& what) {
    if (g_journal) g_journal->lines.push_back(label + "." + what);
  }
  void awake() override { note("awake"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void fixedUpdate() override { note("fixed"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { note("ping"); }
  void Add(int n) { value += n; }
};

// Adds a Recorder to its object as it wakes, and one to its first child.
class Spawner : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Spawner>&) {}
  void awake() override {
    object().scene().addComponent<Recorder>(object());
    if (object().childCount() > 0) object().scene().addComponent<Recorder>(*object().child(0));
  }
};

// Hangs a new object below its own as it is destroyed.
class LastWord : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<LastWord>&) {}
  void onDestroy() override { object().scene().createObject("late", &object()); }
};

// A component with no hooks: the scene stops calling its base hooks.
class Quiet : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Quiet>&) {}
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_journal = &journal;
    engine = tapway::test::makeEngine();
    engine->types().add<Recorder>("Recorder");
    engine->types().add<Quiet>("Quiet");
    engine->types().add<Spawner>("Spawner");
    engine->types().add<LastWord>("LastWord");
  }
  void TearDown() override {
    engine.reset();
    g_journal = nullptr;
  }
  Recorder* make(const std::string& label, Object* parent = nullptr) {
    Object* o = engine->scene().createObject(label, parent);
    auto* r = engine->scene().addComponent<Recorder>(*o);
    r->label = label;
    return r;
  }
  Journal journal;
  std::unique_ptr<Engine> engine;
};

TEST_F(LifecycleTest, OrderOfHooksInTheFirstFrames) {
  // 0.04 s of frame time at a 0.02 s step: two physics steps per frame.
  make("a");
  journal.lines.clear();  // awake ran with the default label
  engine->frame(0.04);
  EXPECT_EQ(journal.joined(), "a.start a.fixed a.fixed a.update");
  journal.lines.clear();
  engine->frame(0.01);  // not enough for a step
  EXPECT_EQ(journal.joined(), "a.update");
}

TEST_F(LifecycleTest, InactiveObjectsGetNoCallsAndStartWhenActivated) {
  Recorder* r = make("a");
  r->object().setActive(false);
  journal.lines.clear();
  engine->frame(0.02);
  EXPECT_EQ(journal.joined(), "");
  r->object().setActive(true);
  engine->frame(0.02);
  EXPECT_EQ(journal.joined(), "a.start a.fixed a.update");
}

// Activates the objects named in `wake` as it starts.
class Waker : public eng::Component {
 public:
  std::vector<std::string> wake;
  static void describe(eng::TypeBuilder<Waker>&) {}
  void start() override {
    if (g_journal) g_journal->lines.push_back("w.start");
    for (const auto& name : wake) {
      for (Object* r : object().scene().roots())
        if (r->name() == name) r->setActive(true);
    }
  }
};

TEST_F(LifecycleTest, ObjectsStartInOrderOfCreationWhateverTheOrderTheyWake) {
  // Objects a, w, b, c made in that order, a, b and c inactive; w starts in
  // the first frame and wakes some of them. One made before w that wakes
  // during that frame's starts waits for the next frame; one made after w
  // starts in the same frame. Activations in any order start by creation.
  engine->types().add<Waker>("Waker");
  struct Case {
    std::vector<std::string> wokenBeforeFrame;
    std::vector<std::string> wokenByWaker;
    std::string firstFrame, secondFrame;
  };
  const Case cases[] = {
      {{"c", "a"}, {}, "a.start w.start c.start", ""},
      {{}, {"c", "b", "a"}, "w.start b.start c.start", "a.start"},
      {{"b"}, {"a"}, "w.start b.start", "a.start"},
  };
  for (const Case& k : cases) {
    engine = tapway::test::makeEngine();
    engine->types().add<Recorder>("Recorder");
    engine->types().add<Waker>("Waker");
    Recorder* a = make("a");
    Object* w = engine->scene().createObject("w");
    engine->scene().addComponent<Waker>(*w)->wake = k.wokenByWaker;
    Recorder* b = make("b");
    Recorder* c = make("c");
    for (Recorder* r : {a, b, c}) r->object().setActive(false);
    for (const auto& name : k.wokenBeforeFrame) engine->scene().findPathAny(name)->setActive(true);
    // Woken and put back to sleep before the frame: no start.
    b->object().setActive(!b->object().activeSelf());
    b->object().setActive(!b->object().activeSelf());
    std::vector<std::string> frames;
    for (int f = 0; f < 2; ++f) {
      journal.lines.clear();
      engine->frame(0.01);  // no physics step
      std::string starts;
      for (const auto& l : journal.lines)
        if (l.ends_with(".start")) starts += (starts.empty() ? "" : " ") + l;
      frames.push_back(starts);
    }
    EXPECT_EQ(frames[0], k.firstFrame) << k.firstFrame;
    EXPECT_EQ(frames[1], k.secondFrame) << k.firstFrame;
  }
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  Recorder* a = make("a");
  make("b");
  engine->frame(0.02);
  eng::ObjectRef ref(&a->object());
  eng::Ref<Recorder> cref(a);
  engine->scene().destroy(&a->object());
  // Still findable until the frame ends.
  EXPECT_EQ(engine->scene().find("a"), ref.get());
  journal.lines.clear();
  engine->frame(0.02);
  EXPECT_EQ(journal.joined(), "a.fixed b.fixed a.update b.update a.destroy");
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
  EXPECT_EQ(engine->scene().find("a"), nullptr);
  EXPECT_THROW(*cref, eng::MissingReference);
}

TEST_F(LifecycleTest, DestroyingAParentRemovesChildrenAndDelayedDestroyWaitsGameTime) {
  Recorder* p = make("p");
  Recorder* c = make("c", &p->object());
  eng::ObjectRef child(&c->object());
  engine->scene().destroy(&p->object(), 0.1f);
  for (int i = 0; i < 5; ++i) engine->frame(0.016);  // 0.08 s
  EXPECT_TRUE(child);
  for (int i = 0; i < 3; ++i) engine->frame(0.016);
  EXPECT_FALSE(child);
}

TEST_F(LifecycleTest, DestroyingAParentAndThenItsChildInOneFrameRemovesEachOnce) {
  // The parent's removal takes the child along; the child's own queued
  // destroy must not remove it (or whoever took its slot) a second time.
  Recorder* p = make("p");
  Recorder* c = make("c", &p->object());
  make("x");
  make("y");
  engine->frame(0.02);
  engine->scene().destroy(&p->object());
  engine->scene().destroy(&c->object());
  journal.lines.clear();
  engine->frame(0.02);
  EXPECT_EQ(journal.joined(),
            "p.fixed c.fixed x.fixed y.fixed p.update c.update x.update y.update p.destroy c.destroy");
  EXPECT_EQ(engine->scene().objectCount(), 2u);
  ASSERT_NE(engine->scene().find("x"), nullptr);
  ASSERT_NE(engine->scene().find("y"), nullptr);

  // An object made below a dying one by its onDestroy goes with it.
  Object* doomed = engine->scene().createObject("doomed", engine->scene().find("x"));
  engine->scene().addComponent<LastWord>(*doomed);
  engine->scene().destroy(engine->scene().find("x"));
  engine->frame(0.02);
  EXPECT_EQ(engine->scene().objectCount(), 1u);
  EXPECT_EQ(engine->scene().find("late"), nullptr);
}

TEST_F(LifecycleTest, ComponentsAddedDuringACloneAwakeWakeOnce) {
  auto kid = std::make_shared<eng::ObjectDef>();
  kid->name = "kid";
  eng::ObjectDef def;
  def.name = "root";
  def.components.push_back({engine->types().find("Spawner"), {}, nullptr});
  def.children.push_back(kid);
  engine->scene().instantiate(def);
  // Two Recorders, one on the root and one on the child: each woke once.
  EXPECT_EQ(journal.joined(), "r.awake r.awake");
}

TEST_F(LifecycleTest, ObjectsWithoutHooksAreDroppedFromTheHookLists) {
  Object* o = engine->scene().createObject("q");
  auto* q = engine->scene().addComponent<Quiet>(*o);
  engine->frame(0.02);
  EXPECT_EQ(q->hooks(), 0);
}

TEST_F(LifecycleTest, HookErrorsAreLoggedAndEndOnlyThatCall) {
  struct Thrower : eng::Component {
    static void describe(eng::TypeBuilder<Thrower>&) {}
    void update() override { throw eng::MissingReference("no score label"); }
  };
  engine->types().add<Thrower>("Thrower");
  std::vector<std::string> errors;
  base::log::setSink([&](base::LogLevel l, std::string_view s) {
    if (l == base::LogLevel::Error) errors.emplace_back(s);
  });
  Object* o = engine->scene().createObject("bad");
  engine->scene().addComponent<Thrower>(*o);
  make("after");
  journal.lines.clear();
  engine->frame(0.016);
  base::log::setSink({});
  EXPECT_EQ(journal.joined(), "after.start after.update");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("update of Thrower on /bad failed: no score label"), std::string::npos) << errors[0];
}

TEST_F(LifecycleTest, OperationsByNameConvertNumbersAndRefuseWrongArguments) {
  Recorder* r = make("a");
  EXPECT_TRUE(r->callOperation("Add", 3));
  EXPECT_TRUE(r->callOperation("Add", 2.0f));
  EXPECT_FALSE(r->callOperation("Add", std::string("x")));
  EXPECT_FALSE(r->callOperation("Nope"));
  EXPECT_EQ(r->value, 5);
}

// Asks for scene "Next" in its first update.
class SceneAsker : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<SceneAsker>&) {}
  void update() override {
    if (!asked) engine().loadScene("Next");
    asked = true;
  }
  bool asked = false;
};

// Whole loads (headless) and loads spread over frames (a window's budget)
// alike: the gate holds both.
TEST(SceneLoadGateTest, ARequestedSceneWaitsWhileTheGateIsShutAndTheOldSceneRunsOn) {
  for (const double budgetMs : {0.0, 1000.0}) {
    SCOPED_TRACE(budgetMs > 0 ? "spread load" : "whole load");
    tapway::test::TempDir dir("tapway-gate");
    dir.write("Project.json", R"({"layers": {}})");
    dir.write("Scenes/Next.json", R"({"objects": [{"name": "Arrived"}]})");
    auto engine = tapway::test::makeEngine(dir.path());
    engine->setSceneLoadBudget(budgetMs);
    engine->types().add<SceneAsker>("SceneAsker");
    engine->types().add<Recorder>("Recorder");
    Journal journal;
    g_journal = &journal;
    int asks = 0;
    bool open = false;
    engine->setSceneLoadGate([&] {
      ++asks;
      return open;
    });
    engine->newEmptyScene("First");
    Object* o = engine->scene().createObject("o");
    engine->scene().addComponent<SceneAsker>(*o);
    engine->scene().addComponent<Recorder>(*o)->label = "old";
    journal.lines.clear();                             // awake ran with the default label
    for (int i = 0; i < 3; ++i) engine->frame(0.005);  // no physics step: 0.02 s each
    EXPECT_EQ(engine->scene().name(), "First");
    EXPECT_EQ(asks, 3) << "the gate is asked once a frame while the load waits";
    EXPECT_EQ(journal.joined(), "old.start old.update old.update old.update");
    open = true;
    engine->frame(0.005);
    EXPECT_EQ(engine->scene().name(), "Next");
    EXPECT_NE(engine->scene().find("Arrived"), nullptr);
    engine->frame(0.005);
    EXPECT_EQ(asks, 4) << "no load waiting, no question";
    g_journal = nullptr;
  }
}

TEST_F(LifecycleTest, LiveInstancePatternReadsEmptyOnceTheObjectIsGone) {
  static eng::Ref<Recorder> instance;
  Recorder* first = make("first");
  if (!instance) instance = first;
  Recorder* second = make("second");
  if (!instance) instance = second;
  EXPECT_EQ(instance.get(), first);
  engine->scene().destroy(&first->object());
  engine->frame(0.016);
  EXPECT_FALSE(instance);
  instance = {};
}

}  // namespace
