// Animation controllers: the runner's jumps and turns, the camera rig's
// turns, events calling game code by name, and every way a controller file is
// refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/ObjectDef.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "support/TestEngine.h"

namespace {

using eng::Animator;
using eng::Json;
using eng::Object;
using tapway::test::TempDir;
using ::testing::HasSubstr;

// Receives animation events; every call is written down as "Name(arg)".
class Receiver : public eng::Component {
 public:
  // Calls in the order they arrived, so a test can compare the whole sequence; tests clear it
  // between parts.
  std::vector<std::string> calls;
  static void describe(eng::TypeBuilder<Receiver>& b) {
    // These texts are what an event's "function" names, so they must stay in step with the
    // controllers below. "Landed" and "Say" take the event's "argument"; "Ping" has none.
    b.op("Landed", &Receiver::Landed);
    b.op("Ping", &Receiver::Ping);
    b.op("Say", &Receiver::Say);
  }
  void Landed(int n) { calls.push_back("Landed(" + std::to_string(n) + ")"); }
  void Ping() { calls.push_back("Ping()"); }
  void Say(std::string s) { calls.push_back("Say(" + s + ")"); }
};

// The camera rig: turning right and left by its own rotation z.
const char* kRig = R"({
  "parameters": [{"name": "Right", "type": "bool", "default": false}, {"name": "Left", "type": "bool"}],
  "defaultState": "Idle",
  "states": [
    {"name": "Idle", "loop": true, "clip": {"length": 1,
      "tracks": [{"target": "", "property": "localEulerAngles.z", "keys": [[0, 0]]}]}},
    {"name": "Rotation", "clip": {"length": 0.5,
      "tracks": [{"target": "", "property": "localEulerAngles.z", "keys": [[0, 0], [0.5, 90]]}]}},
    {"name": "Left", "clip": {"length": 0.5,
      "tracks": [{"target": "", "property": "localEulerAngles.z", "keys": [[0, 0], [0.5, -90]]}]}}
  ],
  "transitions": [
    {"from": "Idle", "to": "Rotation", "conditions": [{"parameter": "Right", "equals": true}]},
    {"from": "Rotation", "to": "Idle", "conditions": [{"parameter": "Right", "equals": false}]},
    {"from": "Idle", "to": "Left", "conditions": [{"parameter": "Left", "equals": true}]},
    {"from": "Left", "to": "Idle", "conditions": [{"parameter": "Left", "equals": false}]}
  ]
})";

// The runner: jumps from any state on a trigger, a held turn, a blink loop.
std::string runnerJson(double jumpSpeed = 1) {
  // The speed is spliced into the text, so 2 is written as 2.000000.
  // LoadErrorsNameTheFileAndTheEntry addresses parameters, states and transitions by position
  // (states[1] is Jump1, transitions[4] is Jump1 to Run), so inserting or reordering entries here
  // means updating its indices.
  return R"({
  "parameters": [{"name": "Fly", "type": "trigger"}, {"name": "Fly2", "type": "trigger"},
                 {"name": "Turn", "type": "bool"}],
  "defaultState": "Run",
  "states": [
    {"name": "Run", "loop": true, "clip": {"length": 1}},
    {"name": "Jump1", "tag": "Fly1", "speed": )" +
         std::to_string(jumpSpeed) + R"(, "clip": {"length": 0.6, "tracks": [
        {"target": "Body", "property": "localPosition.y", "keys": [[0, 0], [0.3, 0.8], [0.6, 0]]},
        {"target": "", "property": "localScale", "keys": [[0, [1, 1, 1]], [0.3, [1.2, 1.2, 1]], [0.6, [1, 1, 1]]]},
        {"target": "Body/Wing", "property": "active", "keys": [[0, 1], [0.3, 0]]}
      ], "events": [{"time": 0.6, "function": "Landed", "argument": 3}]}},
    {"name": "Jump2", "tag": "Fly2", "clip": {"length": 0.6}},
    {"name": "TurnRight", "tag": "Turn", "loop": true, "clip": {"length": 0.5}},
    {"name": "Blink", "loop": true, "clip": {"length": 0.25,
      "events": [{"time": 0, "function": "Ping"}, {"time": 0.125, "function": "Say", "argument": "hi"}]}}
  ],
  "transitions": [
    {"from": "Any", "to": "Jump1", "conditions": [{"parameter": "Fly"}]},
    {"from": "Any", "to": "Jump2", "conditions": [{"parameter": "Fly2"}]},
    {"from": "Any", "to": "TurnRight", "conditions": [{"parameter": "Turn", "equals": true}]},
    {"from": "TurnRight", "to": "Run", "conditions": [{"parameter": "Turn", "equals": false}]},
    {"from": "Jump1", "to": "Run", "exitTime": 1.0},
    {"from": "Jump2", "to": "Run", "exitTime": 1.0}
  ]
})";
}

class AnimatorTest : public ::testing::Test {
 protected:
  // Receiver is registered before a test can load a template that names it. The log sink goes in
  // last and keeps lines of level Warning and above, which is what the tests count in logged.
  void SetUp() override {
    dir.write("Animations/Rig.json", kRig);
    dir.write("Animations/Runner.json", runnerJson());
    engine = tapway::test::makeEngine(dir.path());
    engine->types().add<Receiver>("Receiver");
    engine->newEmptyScene();
    base::log::setSink([this](base::LogLevel level, std::string_view line) {
      if (level >= base::LogLevel::Warning) logged.emplace_back(line);
    });
  }
  // The sink captures this fixture, so it has to be replaced before the fixture dies. The engine
  // goes first, while logged can still take whatever it writes on the way down.
  void TearDown() override {
    engine.reset();
    base::log::setSink({});
  }

  // An object carrying an Animator with the given controller.
  Animator* animated(const std::string& name, const std::string& controller, Object* parent = nullptr) {
    Object* o = engine->scene().createObject(name, parent);
    auto* a = engine->scene().addComponent<Animator>(*o);
    // A failed load is reported here but does not stop the test, and the Animator is returned
    // either way.
    EXPECT_TRUE(a->loadController(controller));
    return a;
  }
  // The runner with its Body and Body/Wing children, as the jump animates them.
  Animator* runner() {
    // The controller is loaded before the children exist. That works because track targets are
    // looked up when a state is entered, and the default state Run has no tracks.
    Animator* a = animated("Runner", "Animations/Runner");
    Object* body = engine->scene().createObject("Body", &a->object());
    engine->scene().createObject("Wing", body);
    return a;
  }
  // With the default step a 0.6 s jump takes six frames. A transition uses up the frame it is
  // taken on and enters at time 0, so tests that start a jump by trigger count one frame more than
  // those that call play().
  void frames(int n, double seconds = 0.1) {
    for (int i = 0; i < n; ++i) engine->frame(seconds);
  }
  std::string state(const Animator* a) const { return a->currentState().name; }

  // Declared before the engine, so the folder outlives it on destruction.
  TempDir dir{"tapway-anim"};
  std::unique_ptr<eng::Engine> engine;
  std::vector<std::string> logged;
};

TEST_F(AnimatorTest, BoolsTurnTheRigBothWaysAndTheAngleReadsBackExactly) {
  Animator* rig = animated("Rig", "Animations/Rig");
  Object& o = rig->object();
  frames(1);
  EXPECT_EQ(state(rig), "Idle");

  rig->setBool("Right", true);
  EXPECT_TRUE(rig->getBool("Right"));
  EXPECT_EQ(state(rig), "Idle") << "parameters act at the next animation phase";
  // This frame takes the transition and enters Rotation at time 0; the turn itself advances from
  // the next frame on.
  frames(1);
  EXPECT_EQ(state(rig), "Rotation");
  frames(2);  // half-way through the 0.5 s turn
  // Two frames are 0.2 s of the 0.5 s clip, so z is 90 * 0.2 / 0.5 = 36.
  EXPECT_NEAR(o.localEulerAngles().z, 36.0f, 1e-3f);
  // Four more frames bring the time to 0.6 s, past the clip's end. The state does not loop, so it
  // holds its last key, and the angle is compared exactly instead of within a tolerance.
  frames(4);
  EXPECT_EQ(o.localEulerAngles().z, 90.0f);
  EXPECT_EQ(o.eulerAngles().z, 90.0f);
  EXPECT_EQ(state(rig), "Rotation") << "a held bool keeps the state";

  rig->setBool("Right", false);
  frames(1);
  EXPECT_EQ(state(rig), "Idle");
  EXPECT_EQ(o.localEulerAngles().z, 0.0f) << "entering Idle applies its pose at once";

  rig->setBool("Left", true);
  // One frame to enter Left and six to pass the end of its 0.5 s clip.
  frames(7);
  EXPECT_EQ(state(rig), "Left");
  EXPECT_EQ(o.localEulerAngles().z, 270.0f) << "-90 reads back as 270, exactly";
}

TEST_F(AnimatorTest, AtMostOneTransitionPerFrame) {
  // Go defaults to true, so the conditions of both transitions hold from the start. If transitions
  // were followed until none applied, the first frame would already end in C.
  dir.write("Animations/Chain.json", R"({
    "parameters": [{"name": "Go", "type": "bool", "default": true}],
    "states": [{"name": "A"}, {"name": "B"}, {"name": "C"}],
    "transitions": [
      {"from": "A", "to": "B", "conditions": [{"parameter": "Go", "equals": true}]},
      {"from": "B", "to": "C", "conditions": [{"parameter": "Go", "equals": true}]}
    ]})");
  Animator* a = animated("Chain", "Animations/Chain");
  EXPECT_EQ(state(a), "A") << "the first state is the default";
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    frames(1);
    seen.push_back(state(a));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"B", "C", "C"}));
}

TEST_F(AnimatorTest, TriggerEntersTheTaggedJumpAndExitTimeReturnsToRun) {
  Animator* a = runner();
  frames(1);
  a->setTrigger("Fly");
  frames(1);
  // Readable right after the frame that took the transition.
  EXPECT_EQ(state(a), "Jump1");
  EXPECT_EQ(a->currentState().tag, "Fly1");
  EXPECT_EQ(a->currentState().normalizedTime, 0.0f);

  frames(5);  // 0.5 of the 0.6 s jump
  EXPECT_EQ(state(a), "Jump1");
  EXPECT_NEAR(a->currentState().normalizedTime, 5.0 / 6.0, 1e-5);
  // The sixth step reaches normalized time 1.0, the exitTime of Jump1 to Run, and the exit is
  // taken within that same frame.
  frames(1);
  EXPECT_EQ(state(a), "Run");
  EXPECT_EQ(a->currentState().tag, "");
  // A trigger still set would send the runner from Run back into Jump1 during these frames.
  frames(3);
  EXPECT_EQ(state(a), "Run") << "the trigger was used up by the jump";
}

TEST_F(AnimatorTest, AnyStateTransitionsRestartOnlyOnTheirTrigger) {
  Animator* a = runner();
  a->setBool("Turn", true);
  frames(1);
  ASSERT_EQ(state(a), "TurnRight");
  // 0.3 s of the 0.5 s clip gives 0.6. The condition of the transition from Any still holds on
  // each of these frames; re-entering TurnRight would put the time back to 0.
  frames(3);
  EXPECT_NEAR(a->currentState().normalizedTime, 0.6, 1e-5) << "a held bool into the current state must not restart it";

  // Clearing Turn also satisfies TurnRight to Run, so two transitions are open on this frame, and
  // the one from Any is taken.
  a->setBool("Turn", false);
  a->setTrigger("Fly2");  // from any state, here from TurnRight
  frames(1);
  EXPECT_EQ(state(a), "Jump2");
  // Half of Jump2 is played before the second tap, so a time of 0 afterwards can only come from a
  // restart.
  frames(3);
  a->setTrigger("Fly2");  // a second tap replays the jump
  frames(1);
  EXPECT_EQ(state(a), "Jump2");
  EXPECT_EQ(a->currentState().normalizedTime, 0.0f);

  // A trigger waits until a transition can use it; reset clears it.
  a->setTrigger("Fly");
  a->resetTrigger("Fly");
  // Jump2 restarted at 0, so its 0.6 s end on the sixth frame and the seventh passes in Run.
  frames(7);
  EXPECT_EQ(state(a), "Run");
}

TEST_F(AnimatorTest, PlayJumpsToTheStateAtTheNextFrame) {
  Animator* a = runner();
  frames(1);
  // play() is a request that the next frame carries out. Unlike a transition, that frame also
  // advances the new state, hence 0.1 / 0.6 below and not 0.
  a->play("Jump2");
  EXPECT_EQ(state(a), "Run");
  frames(1);
  EXPECT_EQ(state(a), "Jump2");
  EXPECT_EQ(a->currentState().tag, "Fly2");
  EXPECT_NEAR(a->currentState().normalizedTime, 0.1 / 0.6, 1e-5);
  // These two frames bring the jump to 0.3 s; without a restart the next check would read 0.4 /
  // 0.6.
  frames(2);
  a->play("Jump2");  // the playing state starts over
  frames(1);
  EXPECT_NEAR(a->currentState().normalizedTime, 0.1 / 0.6, 1e-5);

  logged.clear();
  // An unknown name gives one warning in total over the call and the frame after it, and the
  // current state stays.
  a->play("Jump9");
  frames(1);
  EXPECT_EQ(state(a), "Jump2");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], HasSubstr("Jump9"));
  EXPECT_TRUE(a->hasState("Blink"));
  EXPECT_FALSE(a->hasState("Jump9"));
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersWarnAndChangeNothing) {
  Animator* a = runner();
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"setBool unknown", [&] { a->setBool("Jump", true); }},
      {"setBool on a trigger", [&] { a->setBool("Fly", true); }},
      {"setTrigger on a bool", [&] { a->setTrigger("Turn"); }},
      {"resetTrigger unknown", [&] { a->resetTrigger("Land"); }},
      {"getBool unknown", [&] { EXPECT_FALSE(a->getBool("Jump")); }},
  };
  for (const auto& [label, call] : cases) {
    SCOPED_TRACE(label);
    logged.clear();
    // The warning is counted straight after the call, before a frame runs. The frame then shows
    // that nothing was left pending: had setBool on "Fly" armed the trigger, the runner would be
    // in Jump1.
    call();
    EXPECT_EQ(logged.size(), 1u);
    frames(1);
    EXPECT_EQ(state(a), "Run");
  }
}

TEST_F(AnimatorTest, SpeedScalesProgress) {
  // A 0.6 s jump in 0.1 s frames: frames to land for each speed.
  struct Case {
    float animatorSpeed;
    double stateSpeed;
    int framesToFinish;  // 0: never
  };
  // Animator and state speeds multiply, so the frames to land are 0.6 / (0.1 * animator * state):
  // 0.5 and 4 give a factor of 2 and so 3 frames. A factor of 0 never moves the clip.
  const Case cases[] = {{1, 1, 6}, {2, 1, 3}, {1, 2, 3}, {0.5f, 4, 3}, {0, 1, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("animator " + std::to_string(c.animatorSpeed) + ", state " + std::to_string(c.stateSpeed));
    // Each case writes a file of its own, so it cannot be handed a controller already loaded for
    // another speed. The path takes n before the increment and the object name after it: Speed0
    // goes with Runner1.
    const std::string path = "Animations/Speed" + std::to_string(n++);
    dir.write(path + ".json", runnerJson(c.stateSpeed));
    Animator* a = animated("Runner" + std::to_string(n), path);
    a->setSpeed(c.animatorSpeed);
    EXPECT_EQ(a->speed(), c.animatorSpeed);
    // play() costs no entering frame, so the counts in the table are exact; starting by trigger
    // would add one.
    a->play("Jump1");
    if (c.framesToFinish == 0) {
      frames(10);
      EXPECT_EQ(state(a), "Jump1");
      EXPECT_EQ(a->currentState().normalizedTime, 0.0f);
      continue;
    }
    // The two checks pin the landing to one frame: still jumping just before it, back in Run on
    // it.
    frames(c.framesToFinish - 1);
    EXPECT_EQ(state(a), "Jump1");
    frames(1);
    EXPECT_EQ(state(a), "Run");
    // The object is removed at the end of a frame, so one runs before the next case starts.
    engine->scene().destroy(&a->object());
    frames(1);
  }
  Animator* back = animated("Back", "Animations/Runner");
  logged.clear();
  // A negative speed is held to 0 with one warning; its sign is not simply dropped.
  back->setSpeed(-1);
  EXPECT_EQ(back->speed(), 0.0f) << "no clip plays backwards";
  EXPECT_EQ(logged.size(), 1u);
}

TEST_F(AnimatorTest, TracksMoveTheAnimatorAndItsChildrenByPath) {
  Animator* a = runner();
  Object& self = a->object();
  Object* body = self.findPath("Body");
  Object* wing = self.findPath("Body/Wing");
  // Wing is switched off first so that the key of 1 at time 0 has something to change.
  wing->setActive(false);
  a->setTrigger("Fly");
  frames(1);
  EXPECT_TRUE(wing->activeSelf()) << "entering the jump applies its pose at 0";
  EXPECT_EQ(body->localPosition().y, 0.0f);

  // At 0.15 s, half-way between the keys at 0 and 0.3, y is 0.8 / 2 = 0.4 and the x scale is 1 +
  // 0.2 / 2 = 1.1. "active" does not blend: it keeps 1 until the key at 0.3.
  frames(1, 0.15);
  EXPECT_NEAR(body->localPosition().y, 0.4f, 1e-5f);
  EXPECT_NEAR(self.localScale().x, 1.1f, 1e-5f);
  EXPECT_EQ(self.localScale().z, 1.0f);
  EXPECT_TRUE(wing->activeSelf());

  frames(1, 0.15);
  EXPECT_NEAR(body->localPosition().y, 0.8f, 1e-5f);
  EXPECT_NEAR(self.localScale().y, 1.2f, 1e-5f);
  EXPECT_FALSE(wing->activeSelf()) << "active is a step at its key";

  // The clip reaches 0.6 s and the exit to Run is taken in the same frame. Run has no tracks, so
  // the values read here are the jump's final pose, applied before the exit.
  frames(2, 0.15);
  EXPECT_EQ(state(a), "Run");
  EXPECT_EQ(body->localPosition().y, 0.0f) << "the last key holds at the end";
  EXPECT_EQ(self.localScale(), (eng::Vec3{1, 1, 1}));

  // A track whose target is missing is skipped with one warning.
  Animator* lone = animated("Lone", "Animations/Runner");
  logged.clear();
  lone->play("Jump1");
  // Three frames bring the jump to 0.3 s. The warnings must not repeat on each frame, and the
  // scale track on the animator's own object still runs, reaching its peak of 1.2.
  frames(3);
  EXPECT_EQ(logged.size(), 2u) << "one warning each for Body and Body/Wing";
  EXPECT_NEAR(lone->object().localScale().x, 1.2f, 1e-5f);
}

TEST_F(AnimatorTest, TargetsAreHeldByHandleAndLookedUpAgainWhenAStateIsEntered) {
  Animator* a = runner();
  Object& self = a->object();
  Object* body = self.findPath("Body");
  a->play("Jump1");
  frames(1, 0.15);
  ASSERT_NEAR(body->localPosition().y, 0.4f, 1e-5f);

  body->setName("Torso");
  frames(1, 0.15);
  EXPECT_NEAR(body->localPosition().y, 0.8f, 1e-5f) << "found once, then held by its handle, not its name";

  engine->scene().destroy(body);
  frames(1, 0.05);  // removed at the end of this frame
  // The new child sits at the path the track names, and y = 5 is a value the jump never writes. At
  // 0.4 s the track would give about 0.53, so an unchanged 5 shows that no new lookup took place.
  Object* fresh = engine->scene().createObject("Body", &self);
  engine->scene().createObject("Wing", fresh);
  fresh->setLocalPosition({0, 5, 0});
  frames(1, 0.05);
  EXPECT_EQ(state(a), "Jump1");
  EXPECT_EQ(fresh->localPosition().y, 5.0f) << "a lost target waits for the next state entry";

  // Emptied so that the last check covers only the new entry: with Body and Wing both present
  // again, the lookup has nothing to warn about.
  logged.clear();
  a->setTrigger("Fly");  // the jump starts over
  frames(1, 0.1);
  EXPECT_EQ(fresh->localPosition().y, 0.0f) << "entering the state finds the new Body";
  frames(1, 0.15);
  EXPECT_NEAR(fresh->localPosition().y, 0.4f, 1e-5f);
  EXPECT_TRUE(logged.empty());
}

TEST_F(AnimatorTest, EventsCallTheOperationOnEveryComponentThatHasIt) {
  Animator* a = runner();
  // Two components of one type on the same object: the event has to reach both, not just the first
  // one found.
  auto* first = engine->scene().addComponent<Receiver>(a->object());
  auto* second = engine->scene().addComponent<Receiver>(a->object());
  a->setTrigger("Fly");
  // One frame enters the jump and five play 0.5 s of it, so the event at 0.6 is still ahead.
  frames(6);
  EXPECT_TRUE(first->calls.empty());
  frames(1);  // lands exactly at the end: the event fires before the exit
  EXPECT_EQ(state(a), "Run");
  EXPECT_EQ(first->calls, (std::vector<std::string>{"Landed(3)"}));
  EXPECT_EQ(second->calls, first->calls);
  frames(3);
  EXPECT_EQ(first->calls.size(), 1u) << "once per pass";

  // A loop fires on every pass, events at 0 included: 1 s of a 0.25 s loop.
  first->calls.clear();
  a->play("Blink");
  // Eight steps of 0.125 s make four passes of 0.25 s. The last step lands on the end of the
  // fourth pass, which is also time 0 of the fifth, hence the closing ninth call, Ping(). Both
  // durations are exact in binary, so rounding cannot shift an event to another frame.
  frames(8, 0.125);
  EXPECT_EQ(first->calls, (std::vector<std::string>{"Ping()", "Say(hi)", "Ping()", "Say(hi)", "Ping()", "Say(hi)",
                                                    "Ping()", "Say(hi)", "Ping()"}));
  // The same frames in one step still fire every pass, in order.
  first->calls.clear();
  a->play("Blink");
  // One step of 0.3 s covers the events at 0 and 0.125 and, after the wrap at 0.25, the one at 0
  // again.
  frames(1, 0.3);
  EXPECT_EQ(first->calls, (std::vector<std::string>{"Ping()", "Say(hi)", "Ping()"}));

  // No receiver: one warning, not one per loop.
  Animator* deaf = animated("Deaf", "Animations/Runner");
  logged.clear();
  deaf->play("Blink");
  frames(8, 0.125);
  // One warning for each function name, though both events came up several times in the eight
  // frames.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_THAT(logged[0], HasSubstr("Ping"));
  EXPECT_THAT(logged[1], HasSubstr("Say"));
}

TEST_F(AnimatorTest, InactiveAnimatorsWaitAndStartOverWhenShownAgain) {
  Object* panel = engine->scene().createObject("Panel");
  Animator* a = animated("Runner", "Animations/Runner", panel);
  a->setBool("Turn", true);
  frames(2);
  ASSERT_EQ(state(a), "TurnRight");
  // The Animator's own object is not switched off itself; it stops because its parent is inactive.
  panel->setActive(false);
  const float before = a->currentState().normalizedTime;
  frames(5);
  EXPECT_EQ(a->currentState().normalizedTime, before);
  // The reset is visible as soon as the object is active again, before another frame runs. A
  // caller that still wants Turn has to set it anew after showing the object.
  panel->setActive(true);
  EXPECT_EQ(state(a), "Run");
  EXPECT_FALSE(a->getBool("Turn")) << "parameters are back at their defaults";

  EXPECT_EQ(engine->animation().animatorCount(), 1u);
  // Destroying the panel takes the runner below it along; the count is read after a frame has
  // completed the removal.
  engine->scene().destroy(panel);
  frames(1);
  EXPECT_EQ(engine->animation().animatorCount(), 0u);
}

TEST_F(AnimatorTest, AnimatorFromATemplate) {
  // The controller is named without its extension, as loadController takes it, and the children
  // match the paths in the jump's tracks.
  dir.write("Prefabs/Runner.json", R"({"name": "Runner", "components": [
      {"type": "Animator", "controller": "Animations/Runner", "speed": 2}],
      "children": [{"name": "Body", "children": [{"name": "Wing"}]}]})");
  Object* o = engine->scene().instantiate(*engine->resources().get<eng::ObjectDef>("Prefabs/Runner"));
  auto* a = o->getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->speed(), 2.0f);
  EXPECT_EQ(a->controller()->path, "Animations/Runner");
  a->play("Jump1");
  // At speed 2 three frames cover 0.6 s of the clip, so the jump ends and Run is reached.
  frames(3);
  EXPECT_EQ(state(a), "Run");
}

// An animator keeps where each track last found its keys; whatever the
// order of the times (forward, a loop wrapping round, a jump of equal key
// times), the value is the one a search from scratch gives.
TEST(AnimTrackTest, SamplingFromTheLastSegmentMatchesASearch) {
  eng::AnimTrack track;
  track.property = eng::AnimProperty::LocalPositionY;
  // Two keys share the time 0.3, a jump from 3 to -1, so a sample there depends on which of the
  // neighbouring segments is picked.
  for (auto [t, v] : {std::pair{0.0, 0.0f}, {0.2, 1.0f}, {0.3, 3.0f}, {0.3, -1.0f}, {0.5, 0.0f}, {0.9, 2.0f}})
    track.keys.push_back({t, {v, 0, 0}});
  // Kept across the loop so that each sample starts from the segment the one before it left. The
  // times step back as well as forward (0.95 to 0.1, 0.6 to 0) and also run past the last key at
  // 0.9.
  std::uint32_t segment = 0;
  for (double t : {0.0, 0.05, 0.1, 0.2, 0.25, 0.3, 0.31, 0.45, 0.7, 0.95, 0.1, 0.29, 0.3, 0.6, 0.0, 0.89})
    EXPECT_EQ(track.sample(t, &segment).x, track.sample(t).x) << "at " << t;
}

// The help panel freezes the game with a time scale of 0; its own opening
// animation runs on real time.
TEST_F(AnimatorTest, UnscaledTimeAnimatesUnderAFrozenGame) {
  // Show is the only state and so the default; it plays without a transition or a play() call. The
  // scale goes from 0 to 1 in 0.5 s, so localScale.x reads as twice the clip time.
  dir.write("Animations/Panel.json", R"({"states": [{"name": "Show", "clip": {"length": 0.5,
      "tracks": [{"target": "", "property": "localScale.x", "keys": [[0, 0], [0.5, 1]]}],
      "events": [{"time": 0.5, "function": "Ping"}]}}]})");
  struct Case {
    const char* mode;  // the "updateMode" written in the data, nullptr for none
    float timeScale;
    float scale;  // localScale.x after 0.3 s of real time
  };
  // On scaled time the clip advances 0.3 s * timeScale: at 0.5 that is 0.15 s and a scale of 0.3.
  // On unscaled time it reads 0.6 at both time scales. Leaving the mode out follows scaled time,
  // so a time scale of 0 holds the clip at 0.
  const Case cases[] = {
      {nullptr, 1, 0.6f},        {nullptr, 0, 0.0f},           {"Normal", 0.5f, 0.3f},
      {"UnscaledTime", 0, 0.6f}, {"UnscaledTime", 0.5f, 0.6f},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode ? c.mode : "default") + " at time scale " + std::to_string(c.timeScale));
    Json animator = {{"type", "Animator"}, {"controller", "Animations/Panel"}};
    if (c.mode) animator["updateMode"] = c.mode;
    const std::string path = "Prefabs/Panel" + std::to_string(n++);
    dir.write(path + ".json", Json{{"name", "Panel"}, {"components", {animator, {{"type", "Receiver"}}}}}.dump());
    Object* o = engine->scene().instantiate(*engine->resources().get<eng::ObjectDef>(path));
    engine->time().timeScale = c.timeScale;
    frames(3);
    EXPECT_NEAR(o->localScale().x, c.scale, 1e-5f);
    // Five frames are 0.5 s of real time, the moment of the Ping. Only the cases running at full
    // rate get there, and 0.6 in the table marks them; the half-rate case is at 0.25 s.
    frames(2);
    EXPECT_EQ(o->getComponent<Receiver>()->calls.size(), c.scale == 0.6f ? 1u : 0u) << "events run on the same clock";
    engine->scene().destroy(o);
    frames(1);
  }

  dir.write("Prefabs/Typo.json", R"({"name": "Panel", "components": [
      {"type": "Animator", "controller": "Animations/Panel", "updateMode": "Unscaled"}]})");
  try {
    // The misspelt mode is refused while the template loads, before an object is made from it, and
    // the message names both the template and the field.
    engine->resources().get<eng::ObjectDef>("Prefabs/Typo");
    ADD_FAILURE() << "template accepted";
  } catch (const eng::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Prefabs/Typo"));
    EXPECT_THAT(e.what(), HasSubstr("updateMode"));
  }
}

// --- Refused files. ---

std::string refusal(eng::Engine& engine, const std::string& path) {
  // A DataError becomes its message and a successful load becomes "accepted", so both outcomes can
  // be compared as text. Other exceptions pass through to the test.
  try {
    engine.resources().get<eng::AnimatorController>(path);
  } catch (const eng::DataError& e) {
    return e.what();
  }
  return "accepted";
}

TEST_F(AnimatorTest, LoadErrorsNameTheFileAndTheEntry) {
  struct Case {
    const char* label;
    std::function<void(Json&)> edit;
    std::string message;  // after "Animations/Bad<n>.json: "
  };
  // The indices follow runnerJson(): states[1] is Jump1 with its 0.6 s clip, states[3] is
  // TurnRight, transitions[2] is Any to TurnRight and parameters[2] is Turn. A last key moved to
  // 0.2 falls before its neighbour at 0.3, and one moved to 0.7 lies past the clip's length.
  const Case cases[] = {
      {"unknown property",
       [](Json& j) {
         j["states"][2]["clip"] =
             Json::parse(R"({"length": 1, "tracks": [{"property": "rotation", "keys": [[0, 0]]}]})");
       },
       "states[2].clip.tracks[0]: unknown property \"rotation\""},
      {"keys out of time order", [](Json& j) { j["states"][1]["clip"]["tracks"][0]["keys"][2][0] = 0.2; },
       "states[1].clip.tracks[0].keys[2]: keys are not in time order"},
      {"key after the clip's end", [](Json& j) { j["states"][1]["clip"]["tracks"][0]["keys"][2][0] = 0.7; },
       "states[1].clip.tracks[0].keys[2]: time 0.7 is outside the clip"},
      {"vector value too short",
       [](Json& j) { j["states"][1]["clip"]["tracks"][1]["keys"][0][1] = Json::parse("[1, 1]"); },
       "states[1].clip.tracks[1].keys[0]: expected a value [x, y, z]"},
      {"unknown state in a transition", [](Json& j) { j["transitions"][4]["to"] = "Runn"; },
       "transitions[4]: unknown state \"Runn\" in \"to\""},
      {"unknown parameter in a condition", [](Json& j) { j["transitions"][0]["conditions"][0]["parameter"] = "Fyl"; },
       "transitions[0].conditions[0]: unknown parameter \"Fyl\""},
      {"bool without a value", [](Json& j) { j["transitions"][2]["conditions"][0].erase("equals"); },
       "transitions[2].conditions[0]: bool \"Turn\" needs \"equals\""},
      {"misspelt exit time",
       [](Json& j) { j["transitions"][4] = Json::parse(R"({"from": "Jump1", "to": "Run", "exittime": 1})"); },
       "transitions[4]: unknown key \"exittime\""},
      {"transition that always fires", [](Json& j) { j["transitions"][4].erase("exitTime"); },
       "transitions[4]: needs conditions, an exitTime, or both"},
      {"two states of one name", [](Json& j) { j["states"][3]["name"] = "Run"; },
       "states[3]: a second state named \"Run\""},
      {"unknown parameter type", [](Json& j) { j["parameters"][2]["type"] = "float"; },
       "parameters[2]: unknown type \"float\""},
      {"default state missing", [](Json& j) { j["defaultState"] = "Walk"; }, "defaultState: no state named \"Walk\""},
      {"event without a receiver name", [](Json& j) { j["states"][1]["clip"]["events"][0].erase("function"); },
       "states[1].clip.events[0]: \"function\" must be a non-empty text"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Parsed afresh for each case, so the edits do not add up and each refusal belongs to one
    // change.
    Json j = Json::parse(runnerJson());
    c.edit(j);
    const std::string path = "Animations/Bad" + std::to_string(n++);
    dir.write(path + ".json", j.dump());
    EXPECT_THAT(refusal(*engine, path), HasSubstr(path + ".json: " + c.message));
  }
  EXPECT_EQ(refusal(*engine, "Animations/Runner"), "accepted") << "the base file is good";

  dir.write("Animations/Broken.json", "{\"states\": [");
  EXPECT_THAT(refusal(*engine, "Animations/Broken"), HasSubstr("Animations/Broken.json: not valid JSON"));
  EXPECT_EQ(refusal(*engine, "Animations/Missing"), "Animations/Missing.json: no such animation controller");
  EXPECT_THAT(refusal(*engine, "../Animations/Rig"), HasSubstr("refused"));
}

TEST_F(AnimatorTest, ABadControllerRefusesItsTemplateOrLeavesTheAnimatorIdle) {
  dir.write("Animations/Bad.json", R"({"states": [{"name": "Idle", "clip": {"length": 1,
      "tracks": [{"property": "rotation", "keys": [[0, 0]]}]}}]})");
  dir.write("Prefabs/Panel.json", R"({"name": "Panel", "components": [
      {"type": "Animator", "controller": "Animations/Bad"}]})");
  // Loading the template loads its controller too, so the refusal surfaces here, with the
  // template's name and the controller's own message in one text.
  try {
    engine->resources().get<eng::ObjectDef>("Prefabs/Panel");
    ADD_FAILURE() << "template accepted";
  } catch (const eng::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Prefabs/Panel"));
    EXPECT_THAT(e.what(), HasSubstr("Animations/Bad.json: states[0].clip.tracks[0]: unknown property \"rotation\""));
  }

  Object* o = engine->scene().createObject("Panel");
  auto* a = engine->scene().addComponent<Animator>(*o);
  logged.clear();
  // Loaded directly on an Animator, the same file does not throw: the call returns false and logs
  // one line.
  EXPECT_FALSE(a->loadController("Animations/Bad"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], HasSubstr("Animations/Bad.json"));
  // Without a controller play() and setBool() log nothing, unlike an unknown name on a loaded one,
  // so the line from the failed load stays the only one and the state name stays empty.
  a->play("Idle");
  a->setBool("Right", true);
  frames(2);
  EXPECT_EQ(a->currentState().name, "");
  EXPECT_EQ(logged.size(), 1u);
}

}  // namespace
