// Timed tasks: waits in game time, order of resumption, time scale, and the
// end of a task with its component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "support/TestEngine.h"

namespace {

// Points at the running fixture's out. Reset and the coroutines write through it without a null
// check, so it must be set before a task starts.
std::vector<std::string>* g_out = nullptr;

class Host : public eng::Component {
 public:
  // DelayedCallByName reaches Reset through this registered name, so the string must match the one
  // given to invoke.
  static void describe(eng::TypeBuilder<Host>& b) { b.op("Reset", &Host::Reset); }
  void Reset() { g_out->push_back("Reset@" + std::to_string(engine().time().frameCount)); }
};

// The label is taken by value so that the coroutine keeps its own copy across the wait; the engine
// is only referenced and must outlive the task.
eng::Task waitThenNote(eng::Engine& e, float seconds, std::string label) {
  co_await eng::WaitSeconds{seconds};
  g_out->push_back(label + "@" + std::to_string(e.time().frameCount));
}

eng::Task frames(eng::Engine& e) {
  g_out->push_back("begin@" + std::to_string(e.time().frameCount));
  co_await eng::NextFrame{};
  g_out->push_back("next@" + std::to_string(e.time().frameCount));
  co_await eng::EndOfFrame{};
  g_out->push_back("end@" + std::to_string(e.time().frameCount));
}

class TasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_out = &out;
    engine = tapway::test::makeEngine();
    engine->types().add<Host>("Host");
    host = engine->scene().addComponent<Host>(*engine->scene().createObject("host"));
  }
  void TearDown() override {
    // The engine goes first, while g_out still points at a live list.
    engine.reset();
    g_out = nullptr;
  }
  void frames(int n, double dt = 0.05) {
    for (int i = 0; i < n; ++i) engine->frame(dt);
  }
  std::vector<std::string> out;
  std::unique_ptr<eng::Engine> engine;
  Host* host = nullptr;
};

TEST_F(TasksTest, EqualWaitsStartedTogetherResumeInStartOrder) {
  host->startTask(waitThenNote(*engine, 0.1f, "second-started-first"));
  host->startTask(waitThenNote(*engine, 0.1f, "first-started-second"));
  host->startTask(waitThenNote(*engine, 0.05f, "short"));
  // At 0.05 s a frame the short wait is due in frame 1 and both 0.1 s waits in frame 2; the third
  // frame would show a repeated resumption.
  frames(3);
  EXPECT_EQ(out, (std::vector<std::string>{"short@1", "second-started-first@2", "first-started-second@2"}));
}

TEST_F(TasksTest, FrameAndEndOfFrameWaits) {
  // The qualifier is needed because the fixture's own frames() hides the coroutine of that name.
  host->startTask(::frames(*engine));
  EXPECT_EQ(out, (std::vector<std::string>{"begin@0"}));  // runs to its first wait at once
  frames(1);
  // An end-of-frame wait begun during frame 1 ends with that same frame, not the next.
  EXPECT_EQ(out, (std::vector<std::string>{"begin@0", "next@1", "end@1"}));
}

TEST_F(TasksTest, TimeScaleZeroFreezesWaitsAndPhysicsButNotFrames) {
  host->startTask(waitThenNote(*engine, 0.1f, "wait"));
  engine->time().timeScale = 0;
  frames(10);
  EXPECT_TRUE(out.empty());
  EXPECT_DOUBLE_EQ(engine->time().time, 0.0);
  EXPECT_GT(engine->time().unscaledTime, 0.49);
  engine->time().timeScale = 1;
  frames(2);
  // Frames are counted while time stands still: ten frozen ones, then two of 0.05 s to fill the
  // 0.1 s wait, give 12.
  EXPECT_EQ(out, (std::vector<std::string>{"wait@12"}));
}

TEST_F(TasksTest, TasksEndWithTheirComponentsObject) {
  host->startTask(waitThenNote(*engine, 0.1f, "never"));
  engine->scene().destroy(&host->object());
  // The object goes at the end of frame 1, before the wait falls due in frame 2; the later frames
  // would expose a late resumption.
  frames(4);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(engine->scheduler().pending(), 0u);
}

TEST_F(TasksTest, DelayedCallByName) {
  host->invoke("Reset", 0.95f);
  frames(18, 0.05);  // 0.90 s
  EXPECT_TRUE(out.empty());
  // The 19th frame brings game time to 0.95 s and makes the call; the 20th shows that it is not
  // repeated.
  frames(2, 0.05);
  EXPECT_EQ(out, (std::vector<std::string>{"Reset@19"}));
}

// The fixed-step plan, with a fake clock.
struct StepCase {
  // Carried plus frame time is cut into whole steps and the rest is left over: 1/60 + 1/60 =
  // 0.0333 s gives one step of 0.02 and leaves 0.0133.
  double carried, frame, step;
  int steps;
  double leftover;
};

TEST(FixedStepPlan, StepsAndLeftover) {
  const StepCase cases[] = {
      {0, 1.0 / 60, 0.02, 0, 1.0 / 60},  // a 60 Hz frame is shorter than a step
      {1.0 / 60, 1.0 / 60, 0.02, 1, 2.0 / 60 - 0.02},
      {0, 0.1, 0.02, 5, 0},  // 0.1 = 5 steps exactly, no drift
      {0.019, 0.0, 0.02, 0, 0.019},
      {0, 0.0, 0.02, 0, 0},  // time scale 0
  };
  for (const auto& c : cases) {
    auto plan = eng::planFixedSteps(c.carried, c.frame, c.step);
    EXPECT_EQ(plan.steps, c.steps) << c.carried << " + " << c.frame;
    EXPECT_NEAR(plan.leftover, c.leftover, 1e-9);
  }
}

TEST(FixedStepPlan, StallsAreClampedBeforeScaling) {
  EXPECT_DOUBLE_EQ(eng::scaledFrameTime(5.0, 1.0 / 3, 1.0), 1.0 / 3);
  // Clamping comes first: 5 s becomes 1/3, then half of that is 1/6. Scaling first would give 2.5
  // s, clamped to 1/3.
  EXPECT_DOUBLE_EQ(eng::scaledFrameTime(5.0, 1.0 / 3, 0.5), 1.0 / 6);
  EXPECT_DOUBLE_EQ(eng::scaledFrameTime(-1.0, 1.0 / 3, 1.0), 0.0);
  // A 5 s stall simulates at most 1/3 s: 16 steps of 0.02, not 250.
  auto plan = eng::planFixedSteps(0, eng::scaledFrameTime(5.0, 1.0 / 3, 1.0), 0.02);
  // 0.3333 / 0.02 is 16.67, and only whole steps count.
  EXPECT_EQ(plan.steps, 16);
}

}  // namespace
