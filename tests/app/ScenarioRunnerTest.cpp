// The scenario runner against a headless engine: what the commands print,
// how input reaches the frames, presses and drags through the real UI, and
// the failures that end a run with the line named.
#include "app/ScenarioRunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/store/Store.h"
#include "support/ChildCall.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

using Outcome = ScenarioRunner::Outcome;

// Records, per frame, what the input looked like, and the presses it got.
class InputProbe : public eng::Component {
 public:
  // Registers Hit under the name that the buttons' onClick entries give as their operation; a
  // different name here would leave those bindings without a target.
  static void describe(eng::TypeBuilder<InputProbe>& b) { b.op("Hit", &InputProbe::Hit); }
  // Adds one entry per frame, an empty string when there was no input, so an index into the list
  // is a frame number. Each word ends in a space, which the expected strings must repeat.
  void update() override {
    const eng::Input& in = engine().input();
    std::string f;
    if (in.tapped()) f += "tap ";
    if (in.keyPressed("R")) f += "R-pressed ";
    if (in.keyHeld("R")) f += "R-held ";
    frames.push_back(f);
  }
  // The number is the argument from the button's onClick, 1 to 4 in the scene, and so tells which
  // button fired.
  void Hit(int which) { hits.push_back(which); }
  std::vector<std::string> frames;
  std::vector<int> hits;
};

// Four buttons bound to the probe: one to press, one switched off, one
// hidden and one under a cover; and a horizontal scroll view.
const char* kScene = R"({
  "name": "T",
  "objects": [
    {"name": "Probe", "components": [{"type": "InputProbe"}]},
    {"name": "Main Camera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 4, "backgroundColor": "#102030"}]},
    {"name": "Box", "position": [1, 2.5, 0], "rotation": 90},
    {"name": "Off", "active": false, "children": [{"name": "Child"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Open", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [200, 100]},
        {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "/Probe", "component": "InputProbe", "operation": "Hit", "argument": 1}]}]},
      {"name": "Locked", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 100], "sizeDelta": [200, 100]},
        {"type": "Image"},
        {"type": "Button", "interactable": false,
         "onClick": [{"target": "/Probe", "component": "InputProbe", "operation": "Hit", "argument": 2}]}]},
      {"name": "Hidden", "active": false, "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [200, 100]},
        {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "/Probe", "component": "InputProbe", "operation": "Hit", "argument": 3}]}]},
      {"name": "Covered", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [200, 100]},
        {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "/Probe", "component": "InputProbe", "operation": "Hit", "argument": 4}]}]},
      {"name": "Cover", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [400, 300]},
        {"type": "Image", "color": [0, 0, 0, 0.5]}]},
      {"name": "Label", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 500], "sizeDelta": [400, 50]},
        {"type": "Text", "text": "say \"hi\""}]},
      {"name": "Pages", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -500], "sizeDelta": [700, 150]},
        {"type": "Image"},
        {"type": "ScrollRect", "content": "Pages/Content", "vertical": false}],
       "children": [{"name": "Content", "components": [{"type": "RectTransform", "sizeDelta": [2100, 150]}]}]}
    ]}
  ]
})";

// Each test gets its own engine and scene, but several run() calls within one test share them,
// along with the store, the probe's records and the frame count.
class ScenarioRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_.write("Scenes/T.json", kScene);
    engine_ = test::makeEngine(assets_.path());
    // The scene names InputProbe as a component type, so the type has to be registered before the
    // scene is loaded.
    engine_->types().add<InputProbe>("InputProbe");
    engine_->loadSceneNow("T");
  }

  struct Result {
    Outcome outcome;
    std::string out, err;
  };
  // Runs the lines at the headless rate; `frameBudget` frames at most.
  Result run(const std::string& text, std::uint64_t frameBudget = 100000) {
    std::ostringstream out, err;
    // The name given here is the one that errors carry, as in "t.txt:3:", with lines counted from
    // 1 within this text.
    const Scenario sc = parseScenario(text, "t.txt", scenarioSyntax());
    ScenarioRunner runner(
        *engine_,
        [&] {
          engine_->frame(1.0 / 60);
          // The frame is run before the budget is checked, so a budget of 3 runs three frames and
          // the third returns false, which tells the runner to stop. The count goes on from one
          // run() to the next; a test that needs it from zero resets it first.
          return ++frames_ < frameBudget;
        },
        out, err);
    const Outcome o = runner.run(sc);
    return {o, out.str(), err.str()};
  }
  InputProbe& probe() { return *engine_->scene().findPathAny("Probe")->getComponent<InputProbe>(); }

  // Declared before the engine, and so destroyed after it: the folder outlasts the engine that
  // loads from it.
  test::TempDir assets_;
  std::unique_ptr<eng::Engine> engine_;
  std::uint64_t frames_ = 0;
};

// PosFlag and Other are set to the same vector. Plain print shows PosFlag as a vector and Other as
// its stored text, while print-vector shows both as vectors. The whole store comes out sorted by
// key, not in the order of setting.
TEST_F(ScenarioRunnerTest, StoreValuesPrintAsStoredAndTheVectorKeyAsAVector) {
  auto r =
      run("set-int Score -5\n"
          "set-float Volum 0.1\n"
          "set-float Tiny 1e-10\n"
          "set-string Name Tap way\n"
          "set-vector PosFlag 1.5 -2.25 0\n"
          "set-vector Other 1.5 -2.25 0\n"
          "print Score\n"
          "print Volum\n"
          "print Tiny\n"
          "print Name\n"
          "print PosFlag\n"
          "print-vector PosFlag\n"
          "print Other\n"
          "print-vector Other\n"
          "print Missing\n"
          "print-vector Missing\n"
          "print-store\n");
  ASSERT_EQ(r.outcome, Outcome::Finished) << r.err;
  EXPECT_EQ(r.out,
            "Score=-5\n"
            "Volum=0.1\n"
            "Tiny=1e-10\n"
            "Name=Tap way\n"
            "PosFlag=(1.5, -2.25, 0)\n"
            "PosFlag=(1.5, -2.25, 0)\n"
            "Other=AAAAwD8AABDAAAAAAA==\n"
            "Other=(1.5, -2.25, 0)\n"
            "Missing=<none>\n"
            "Missing=<none>\n"
            "Name=Tap way\n"
            "Other=AAAAwD8AABDAAAAAAA==\n"
            "PosFlag=(1.5, -2.25, 0)\n"
            "Score=-5\n"
            "Tiny=1e-10\n"
            "Volum=0.1\n");
  // Nothing was saved yet: the values wait for a save (or the exit).
  EXPECT_EQ(engine_->store().pendingChanges(), 6u);
  // A second scenario on the same engine, which finds the values that the first one left unsaved.
  EXPECT_EQ(run("save\n").outcome, Outcome::Finished);
  EXPECT_EQ(engine_->store().pendingChanges(), 0u);
}

TEST_F(ScenarioRunnerTest, ExpectFailureNamesTheLineAndBothValuesAndStopsTheRun) {
  auto r = run("set-int Score 3\nexpect Score 3\nexpect Score 4\nprint Score\n");
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_NE(r.err.find("t.txt:3: expect: Score is \"3\", expected \"4\""), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");  // the print after it never ran
  EXPECT_EQ(run("expect Nothing <none>\n").outcome, Outcome::Finished);
}

// A screenshot goes through a hidden name beside the file, so a link at
// the file is replaced, not written through; a FIFO or a folder there is
// refused by name without waiting, and the run fails on that line.
TEST_F(ScenarioRunnerTest, ScreenshotReplacesAPlainFileAndRefusesWhatIsNot) {
  namespace fs = std::filesystem;
  const fs::path dir = assets_.path() / "shots";
  assets_.write("shots/outside.txt", "not yours");
  // Stands for a picture whose writing was cut short. It must neither block the next screenshot to
  // old.png nor remain afterwards.
  assets_.write("shots/.old.png.part", "half a picture");
  assets_.write("shots/old.png", "an earlier picture");
  fs::create_symlink(dir / "outside.txt", dir / "link.png");
  // Opening a FIFO for writing waits until a reader comes, and none does here, so a screenshot
  // that simply opened the file would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.png");
  struct Case {
    const char* name;
    const char* refused;  // empty: written
  } cases[] = {
      {"old.png", ""},
      {"link.png", ""},
      {"fifo.png", "is a FIFO, not a file; left as it is"},
      {"folder.png", "is a folder, not a file; left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    // Outcome, output, errors and log lines come back joined in one string, which the checks below
    // take apart by searching.
    const std::string said = test::inChild([&] {
      std::string logged;
      base::log::setSink([&](base::LogLevel, std::string_view line) { logged += std::string(line) + "\n"; });
      const Result r = run("screenshot " + file.string() + "\n");
      // The sink holds a reference to the local string, so it must be taken out before the lambda
      // returns.
      base::log::setSink({});
      return std::string(r.outcome == Outcome::Finished ? "finished " : "failed ") + r.out + r.err + logged;
    });
    if (*c.refused) {
      EXPECT_NE(said.find("failed "), std::string::npos) << said;
      EXPECT_NE(said.find("t.txt:1: screenshot: "), std::string::npos) << said;
      EXPECT_NE(said.find(file.string() + " " + c.refused), std::string::npos) << said;
      continue;
    }
    // Compared whole, so a written screenshot must also leave no error and no log line.
    EXPECT_EQ(said, "finished screenshot " + file.string() + "\n");
    // symlink_status does not follow links. A plain status would look through link.png to
    // outside.txt and pass even if the link were still there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    std::ifstream png(file, std::ios::binary);
    std::string head(8, '\0');
    png.read(head.data(), 8);
    // The eight bytes that open every PNG file.
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
  }
  std::ifstream in(dir / "outside.txt");
  const std::string kept(std::istreambuf_iterator<char>(in), {});
  // The text is shorter than 32 characters, so equality still means the whole file is unchanged;
  // the cut only keeps a failure from printing an entire picture.
  EXPECT_EQ(kept.substr(0, 32), "not yours") << "the outside file now holds " << kept.size() << " bytes";
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "fifo.png")));
  EXPECT_FALSE(fs::exists(dir / ".old.png.part"));
}

TEST_F(ScenarioRunnerTest, WaitCountsGameTimeAndGivesUpWhenItStandsStill) {
  // Each frame is 1/60 s, so one second of game time takes 60 frames at normal speed and 120 at a
  // time scale of 0.5.
  auto r = run("wait 1\n");
  ASSERT_EQ(r.outcome, Outcome::Finished) << r.err;
  EXPECT_EQ(frames_, 60u);
  engine_->time().timeScale = 0.5f;
  frames_ = 0;
  ASSERT_EQ(run("wait 1\n").outcome, Outcome::Finished);
  EXPECT_EQ(frames_, 120u);
  engine_->time().timeScale = 0;
  frames_ = 0;
  r = run("frames 1\nwait 0.5\nprint After\n", 5000);
  // Failed, with fewer frames than the budget, shows that the runner gave up by itself; had the
  // budget run out, the outcome would be Stopped.
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_NE(r.err.find("t.txt:2: wait: game time stood still"), std::string::npos) << r.err;
  EXPECT_LT(frames_, 5000u);
  EXPECT_EQ(r.out, "");
}

TEST_F(ScenarioRunnerTest, TapAndKeyArriveInTheFrameTheyStep) {
  auto r = run("frames 1\ntap\nkey R\nframes 1\n");
  ASSERT_EQ(r.outcome, Outcome::Finished) << r.err;
  // Tap and key each step a frame of their own, which makes four with the two plain ones. The key
  // is pressed and held in its frame and already released in the next.
  EXPECT_EQ(probe().frames, (std::vector<std::string>{"", "tap ", "R-pressed R-held ", ""}));
}

TEST_F(ScenarioRunnerTest, PressLetsTheUIDecide) {
  // A press that the UI does not pass on to the button is no failure: the run goes on to the next
  // line. Paths work with or without the leading slash.
  auto r = run("press /Canvas/Locked\npress Canvas/Hidden\npress /Canvas/Covered\npress /Canvas/Open\n");
  ASSERT_EQ(r.outcome, Outcome::Finished) << r.err;
  // Only the open button took its press; each press is two frames, and a
  // pointer going down on a button is the button's, no tap of the game.
  EXPECT_EQ(probe().hits, std::vector<int>{1});
  EXPECT_EQ(frames_, 8u);
  // The four presses fill frames 0 to 7, two each, so frame 6 is the one where the pointer goes
  // down on Open.
  EXPECT_EQ(probe().frames[6], "");

  // Unlike a button that refuses its press, a path that leads nowhere, or to an object outside a
  // canvas, fails the line.
  r = run("press /Canvas/Nope\n");
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_NE(r.err.find("t.txt:1: press: no object at \"/Canvas/Nope\""), std::string::npos) << r.err;
  r = run("frames 1\npress /Box\n");
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_NE(r.err.find("t.txt:2: press: /Box is not on a UI canvas"), std::string::npos) << r.err;
}

TEST_F(ScenarioRunnerTest, DragMovesTheContentAndPressesNothing) {
  auto r =
      run("drag /Canvas/Pages -300 40 0.25\nfield /Canvas/Pages/Content RectTransform.anchoredPosition\n"
          "drag /Canvas/Open 0 80 0.1\n");
  ASSERT_EQ(r.outcome, Outcome::Finished) << r.err;
  // Down, 15 moves, up; the scroll view is horizontal only.
  EXPECT_EQ(r.out, "field /Canvas/Pages/Content RectTransform.anchoredPosition=(-300, 0, 0)\n");
  // The second drag is on Open, which does take presses, yet it counts as no click.
  EXPECT_TRUE(probe().hits.empty());
  // A drag takes its seconds times 60 in moves, plus one frame down and one up: 0.25 s gives 15 +
  // 2 = 17, and 0.1 s gives 6 + 2 = 8.
  EXPECT_EQ(frames_, 17u + 8u);
}

TEST_F(ScenarioRunnerTest, ObjectLinesShowTransformLabelAndCamera) {
  auto r =
      run("object /Box\n"
          "object \"/Main Camera\"\n"
          "object /Canvas/Label\n"
          "object /Off/Child\n"
          "field /Probe InputProbe.none\n");
  // The last line fails on purpose, and the output of the four before it is kept.
  EXPECT_EQ(r.outcome, Outcome::Failed);
  // The background is #102030 as fractions of 255: 16/255 = 0.0627451, 32/255 = 0.1254902 and
  // 48/255 = 0.1882353. Child is active itself but sits under the inactive Off, and its line alone
  // carries activeInHierarchy. A name with a space is quoted, as it must be in the command.
  EXPECT_EQ(r.out,
            "object /Box active=true position=(1, 2.5, 0) rotationZ=90\n"
            "object \"/Main Camera\" active=true position=(0, 0, -10) rotationZ=0 orthographicSize=4 "
            "background=RGBA(0.0627451, 0.1254902, 0.1882353, 1)\n"
            "object /Canvas/Label active=true position=(0, 0, 0) rotationZ=0 text=\"say \\\"hi\\\"\"\n"
            "object /Off/Child active=true activeInHierarchy=false position=(0, 0, 0) rotationZ=0\n");
  // The probe registers an operation but no fields, so the list in the message is empty.
  EXPECT_NE(r.err.find("t.txt:5: field: InputProbe has no field \"none\" (its fields: none)"), std::string::npos)
      << r.err;
  // Box has a position and a rotation but no components in the scene, and the message does not
  // count its transform as one.
  r = run("field /Box Rigidbody2D.velocity\n");
  EXPECT_NE(r.err.find("t.txt:1: field: /Box has no Rigidbody2D component (it has: none)"), std::string::npos) << r.err;
}

TEST_F(ScenarioRunnerTest, SceneQuitAndStopEndTheRunTheirWay) {
  auto r = run("scene Nope\nprint A\n");
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_NE(r.err.find("t.txt:1: scene: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Nope"), std::string::npos) << r.err;
  EXPECT_EQ(engine_->scene().name(), "T");  // the refused scene left the current one

  // Quit has an outcome of its own, so a caller can tell it from a run that reached its last line;
  // the print after it does not run.
  r = run("quit\nprint A\n");
  EXPECT_EQ(r.outcome, Outcome::Quit);
  EXPECT_EQ(r.out, "");

  // The frame loop says stop (a signal, the window closed): the run ends
  // at once, not as a failure.
  frames_ = 0;
  // The third frame uses up the budget, so the frames command ends after 3 of its 10 and the print
  // is not reached.
  r = run("frames 10\nprint A\n", 3);
  EXPECT_EQ(r.outcome, Outcome::Stopped);
  EXPECT_EQ(frames_, 3u);
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tapway
