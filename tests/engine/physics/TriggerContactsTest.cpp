// Trigger contacts between real objects in a headless engine: which pairs
// raise events, when they begin and end, and that handlers may tear the
// world apart while events are being delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/TestEngine.h"

namespace {

using eng::BoxCollider2D;
using eng::Collider2D;
using eng::Object;
using eng::Rigidbody2D;
using eng::Vec2;
using eng::Vec3;

// Records each trigger call as "<step> <receiver>+<other>" (enter) or
// "<step> <receiver>-<other>" (exit); optional hooks act on the world.
class Probe : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Probe>&) {}
  void onTriggerEnter(Collider2D& other) override { note('+', other, onEnter); }
  void onTriggerExit(Collider2D& other) override { note('-', other, onExit); }

  std::vector<std::string>* journal = nullptr;
  const int* step = nullptr;
  std::function<void(Collider2D&)> onEnter, onExit;

 private:
  void note(char sign, Collider2D& other, const std::function<void(Collider2D&)>& then) {
    journal->push_back(std::to_string(*step) + " " + object().name() + sign + other.object().name());
    if (then) then(other);
  }
};

enum class Body { None, Dynamic, Kinematic };

class TriggerContacts : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = tapway::test::makeEngine();
    engine->types().add<Probe>("Probe");
    engine->newEmptyScene();
  }

  // A 1x1 box collider (with a Probe) at `pos`, on a body of the given kind.
  Object* make(const std::string& name, Vec3 pos, bool trigger, Body body = Body::None, Vec2 velocity = {},
               bool bodyFirst = true, Object* parent = nullptr) {
    Object* o = engine->scene().createObject(name, parent);
    o->setPosition(pos);
    auto addBody = [&] {
      if (body == Body::None) return;
      auto* rb = engine->scene().addComponent<Rigidbody2D>(*o);
      rb->setKinematic(body == Body::Kinematic);
      rb->setVelocity(velocity);
    };
    if (bodyFirst) addBody();
    engine->scene().addComponent<BoxCollider2D>(*o)->setTrigger(trigger);
    if (!bodyFirst) addBody();
    probe(*o);
    return o;
  }
  Probe* probe(Object& o) {
    auto* p = engine->scene().addComponent<Probe>(o);
    p->journal = &journal;
    p->step = &stepNo;
    return p;
  }
  static Collider2D& collider(Object* o) { return *o->getComponent<Collider2D>(); }

  // One frame of exactly one physics step.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      ++stepNo;
      engine->frame(0.02);
    }
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(journal);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string at(const std::string& what) const { return std::to_string(stepNo) + " " + what; }

  std::unique_ptr<eng::Engine> engine;
  std::vector<std::string> journal;
  int stepNo = 0;
};

// A runner crosses one block at 10 units/s (0.2 per step) from x = -3.1.
// The unit boxes first overlap at x = -0.9 (step 11) and last at x = 0.9
// (step 20), so a qualifying pair begins after step 11 and ends after 21.
TEST_F(TriggerContacts, WhichPairsRaiseEventsAndWhen) {
  struct Case {
    const char* name;
    Body runner;
    bool runnerTrigger;
    Body block;
    bool blockTrigger;
    bool events;
  };
  const Case cases[] = {
      {"dynamic trigger runner, solid static block", Body::Dynamic, true, Body::None, false, true},
      {"kinematic trigger runner, solid static block", Body::Kinematic, true, Body::None, false, true},
      {"dynamic solid runner, static trigger", Body::Dynamic, false, Body::None, true, true},
      {"kinematic solid runner, static trigger", Body::Kinematic, false, Body::None, true, true},
      {"both triggers", Body::Dynamic, true, Body::None, true, true},
      {"solid and solid", Body::Dynamic, false, Body::None, false, false},
      {"solid runner, kinematic trigger standing still", Body::Dynamic, false, Body::Kinematic, true, true},
      {"two moving solids", Body::Dynamic, false, Body::Kinematic, false, false},
      {"static trigger moved over a static solid", Body::None, true, Body::None, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->newEmptyScene();
    stepNo = 0;
    journal.clear();
    Object* runner = make("runner", {-3.1f, 0, 0}, c.runnerTrigger, c.runner, {10, 0});
    make("block", {0, 0, 0}, c.blockTrigger, c.block);
    for (int i = 0; i < 25; ++i) {
      if (c.runner == Body::None) runner->setPosition(runner->position() + Vec3{0.2f, 0, 0});
      step();
      if (stepNo == 11) {
        EXPECT_NEAR(runner->position().x, -0.9f, 1e-4f);
      }
    }
    std::vector<std::string> expected;
    if (c.events) expected = {"11 block+runner", "11 runner+block", "21 block-runner", "21 runner-block"};
    EXPECT_EQ(take(), expected);
  }
}

TEST_F(TriggerContacts, CrossingOntoTheNextBlockEntersItBeforeLeavingTheOld) {
  // Blocks 0.5 apart, a runner 0.5 wide at 0.2 per step: between x = 0.65
  // and 0.85 (step 9) it leaves A and reaches B. Game code counting the
  // blocks under the runner must never see zero there.
  Object* runner = make("runner", {-0.95f, 0, 0}, true, Body::Dynamic, {10, 0});
  static_cast<BoxCollider2D&>(collider(runner)).setSize({0.5f, 0.5f});
  make("A", {0, 0, 0}, false);
  make("B", {1.5f, 0, 0}, false);
  step(9);
  journal.erase(
      std::remove_if(journal.begin(), journal.end(), [](const std::string& s) { return s.rfind("9 runner", 0) != 0; }),
      journal.end());
  EXPECT_EQ(journal, (std::vector<std::string>{"9 runner+B", "9 runner-A"}));
}

TEST_F(TriggerContacts, SwitchingTheTriggerFlagEndsAndRestartsTheContact) {
  // The collider is added before its body, as a template may list them.
  Object* runner = make("runner", {0, 0, 0}, true, Body::Dynamic, {}, /*bodyFirst=*/false);
  Object* block = make("block", {0.5f, 0, 0}, false);
  step();
  EXPECT_EQ(take(), (std::vector<std::string>{at("block+runner"), at("runner+block")}));
  collider(runner).setTrigger(false);
  EXPECT_TRUE(take().empty());  // judged at the next step, not at once
  step();
  EXPECT_EQ(take(), (std::vector<std::string>{at("block-runner"), at("runner-block")}));
  step();
  EXPECT_TRUE(take().empty());
  collider(block).setTrigger(true);
  step();
  EXPECT_EQ(take(), (std::vector<std::string>{at("block+runner"), at("runner+block")}));
  collider(block).setTrigger(false);
  collider(runner).setTrigger(true);  // still qualifies: no end, no new begin
  step();
  EXPECT_TRUE(take().empty());
}

TEST_F(TriggerContacts, DeactivatingOneSideEndsTheContactForTheOtherAtTheNextStep) {
  for (const std::string side : {"runner", "block"}) {
    SCOPED_TRACE("deactivate " + side);
    engine->newEmptyScene();
    Object* runner = make("runner", {0, 0, 0}, true, Body::Dynamic);
    Object* block = make("block", {0.5f, 0, 0}, false);
    Object* off = side == "runner" ? runner : block;
    const std::string other = side == "runner" ? "block" : "runner";
    step();
    take();
    off->setActive(false);
    EXPECT_TRUE(take().empty());
    step();
    EXPECT_EQ(take(), std::vector<std::string>{at(other + "-" + side)});
    step(3);
    EXPECT_TRUE(take().empty());
    off->setActive(true);
    step();
    EXPECT_EQ(take(), (std::vector<std::string>{at("block+runner"), at("runner+block")}));
  }
}

TEST_F(TriggerContacts, DestroyingOneSideEndsTheContactForTheSurvivorAtOnce) {
  for (const std::string side : {"runner", "block"}) {
    SCOPED_TRACE("destroy " + side);
    engine->newEmptyScene();
    Object* runner = make("runner", {0, 0, 0}, true, Body::Dynamic);
    Object* block = make("block", {0.5f, 0, 0}, false);
    Object* doomed = side == "runner" ? runner : block;
    Object* survivor = side == "runner" ? block : runner;
    step();
    take();
    std::string sawOther;
    survivor->getComponent<Probe>()->onExit = [&](Collider2D& other) {
      // The destroyed collider is still whole during the call.
      sawOther = other.object().name() + (other.attachedRigidbody() ? " on a body" : " static");
    };
    engine->scene().destroy(doomed);
    step();  // the object goes at the end of this frame
    EXPECT_EQ(take(), std::vector<std::string>{at(survivor->name() + "-" + side)});
    EXPECT_EQ(sawOther, side == "runner" ? "runner on a body" : "block static");
    step(2);
    EXPECT_TRUE(take().empty());
  }
}

TEST_F(TriggerContacts, HandlersMayDestroyDeactivateAndCreateDuringDelivery) {
  // Three diamonds under a standing runner begin together, in the order the
  // colliders were made: runner/d1, runner/d2, runner/d3.
  Object* runner = make("runner", {0, 0, 0}, true, Body::Dynamic);
  Object* d1 = make("d1", {0.3f, 0, 0}, true);
  Object* d2 = make("d2", {-0.3f, 0, 0}, true);
  Object* d3 = make("d3", {0, 0.3f, 0}, true);
  eng::ObjectRef r1(d1), r2(d2), r3(d3);
  // The runner collects whatever it touches.
  runner->getComponent<Probe>()->onEnter = [&](Collider2D& other) { engine->scene().destroy(&other.object()); };
  // d1 spawns a new trigger on the runner; d2 switches d3 off before d3
  // hears of its own contact.
  d1->getComponent<Probe>()->onEnter = [&](Collider2D&) { make("late", {0, -0.3f, 0}, true); };
  d2->getComponent<Probe>()->onEnter = [&](Collider2D&) { d3->setActive(false); };
  step();
  EXPECT_EQ(take(), (std::vector<std::string>{at("d1+runner"), at("d2+runner"), at("runner+d1"), at("runner+d2"),
                                              at("runner+d3"), at("runner-d1"), at("runner-d2"), at("runner-d3")}));
  EXPECT_FALSE(r1 || r2 || r3);
  step();
  // The runner collects the spawned diamond too.
  EXPECT_EQ(take(), (std::vector<std::string>{at("late+runner"), at("runner+late"), at("runner-late")}));
  step(2);
  EXPECT_TRUE(take().empty());
}

TEST_F(TriggerContacts, AReceiverSwitchedOffByItsOwnHandlerHearsNoMore) {
  Object* runner = make("runner", {0, 0, 0}, true, Body::Dynamic);
  Probe* first = runner->getComponent<Probe>();
  probe(*runner);  // a second listener on the same object
  make("block", {0.5f, 0, 0}, false);
  first->onEnter = [&](Collider2D&) { runner->setActive(false); };
  step();
  EXPECT_EQ(take(), (std::vector<std::string>{at("block+runner"), at("runner+block")}));
  step();
  EXPECT_EQ(take(), std::vector<std::string>{at("block-runner")});
}

TEST_F(TriggerContacts, TransformWritesMoveBodiesBeforeTheNextStep) {
  enum What { StaticBlock, RunnerBody, ParentOfBlock };
  for (What what : {StaticBlock, RunnerBody, ParentOfBlock}) {
    SCOPED_TRACE(what);
    engine->newEmptyScene();
    Object* runner = make("runner", {0, 0, 0}, true, Body::Dynamic);
    Object* row = engine->scene().createObject("row");
    row->setPosition({5, 0, 0});
    Object* block = make("block", {5, 0, 0}, false, Body::None, {}, true, row);
    step();
    EXPECT_TRUE(take().empty());
    if (what == StaticBlock) block->setPosition({0.5f, 0, 0});
    if (what == RunnerBody) runner->setPosition({4.5f, 0, 0});
    if (what == ParentOfBlock) row->setPosition({0.5f, 0, 0});
    step();
    EXPECT_EQ(take(), (std::vector<std::string>{at("block+runner"), at("runner+block")}));
    // And back apart.
    if (what == RunnerBody)
      runner->setPosition({0, 0, 0});
    else
      block->setPosition({5, 0, 0});
    step();
    EXPECT_EQ(take(), (std::vector<std::string>{at("block-runner"), at("runner-block")}));
  }
}

TEST_F(TriggerContacts, EventOrderIsTheSameOnEveryRun) {
  // A runner sweeping a row of blocks laid edge to edge touches several at a
  // time; two engines (different memory layouts) must tell the same story.
  auto run = [](std::vector<std::string>& out) {
    auto e = tapway::test::makeEngine();
    e->types().add<Probe>("Probe");
    int n = 0;
    auto add = [&](const std::string& name, Vec3 pos, bool trigger, bool moving) {
      Object* o = e->scene().createObject(name);
      o->setPosition(pos);
      if (moving) e->scene().addComponent<Rigidbody2D>(*o)->setVelocity({7, 0});
      e->scene().addComponent<BoxCollider2D>(*o)->setTrigger(trigger);
      auto* p = e->scene().addComponent<Probe>(*o);
      p->journal = &out;
      p->step = &n;
    };
    for (int i = 11; i >= 0; --i) add("b" + std::to_string(i), {static_cast<float>(i), 0, 0}, i % 3 == 0, false);
    add("runner", {-2, 0.2f, 0}, true, true);
    for (; n < 120; ++n) e->frame(0.02);
  };
  std::vector<std::string> first, second;
  run(first);
  run(second);
  EXPECT_EQ(first.size(), 48u);  // enter and exit of 12 blocks, heard on both sides
  EXPECT_EQ(first, second);
}

}  // namespace
