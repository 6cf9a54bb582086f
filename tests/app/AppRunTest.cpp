// The real program in its own process: the demo scenario headless, exit
// statuses, and progress that survives SIGTERM/SIGINT and a second launch.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "app/ChildProcess.h"
#include "support/ChildCall.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {
namespace fs = std::filesystem;
using test::runTapway;

const std::string kAssets = std::string(TAPWAY_SOURCE_DIR) + "/assets";

class AppRunTest : public ::testing::Test {
 protected:
  // A headless run on the project's assets with this test's data folder.
  std::vector<std::string> headless(std::vector<std::string> more) const {
    std::vector<std::string> a = {"--headless", "--assets", kAssets, "--data-dir", (dir_.path() / "data").string()};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  std::string script(const std::string& name, const std::string& text) const {
    dir_.write(name, text);
    return (dir_.path() / name).string();
  }
  test::TempDir dir_{"tapway-app"};
};

TEST_F(AppRunTest, DemoScenarioRunsHeadlessAndDrawsTheScene) {
  auto r = runTapway(headless({"--script", std::string(TAPWAY_SOURCE_DIR) + "/scenarios/demo.txt"}), dir_.path());
  ASSERT_TRUE(r.exited && r.status == 0) << r.status << "\n" << r.err;
  // The runner starts at -2.2, crosses the gate, is put back by the button.
  EXPECT_NE(r.out.find("object /Demo/Mover active=true position=(-2.2, 0, 0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("text=\"Gate: 1\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("text=\"Ahead: Post\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("field /Demo/Mover DemoMover.resets=1"), std::string::npos) << r.out;
  // One beep, when the runner's front (half of 0.6 ahead of it) meets the
  // gate's edge at 0.45: (0.45 - 0.3 + 2.2) / 1.2 = 1.96 s in, to a physics
  // step. Shown once although "sounds" is asked twice.
  const auto beep = r.out.find("sound Sounds/beep source=/Demo/Gate volume=0.8 at=1.9");
  EXPECT_NE(beep, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("sound ", beep + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DiamondTotal=12\nVolum=0.5\nItemsLevel1=True\nPosFlag=(1.5, -2.25, 0)\n"
                       "PosFlag=(1.5, -2.25, 0)\n"),
            std::string::npos)
      << r.out;

  const fs::path png = dir_.path() / "build" / "demo-screenshot.png";
  ASSERT_TRUE(fs::exists(png)) << r.out;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->w, 720);
  EXPECT_EQ(img->h, 1280);
  // Sky, ground, runner, gate, post, clouds, sun, button, text: a drawn
  // scene has many colours; a blank or failed frame has one or two.
  std::set<std::uint32_t> colours;
  for (int y = 0; y < img->h; y += 4)
    for (int x = 0; x < img->w; x += 4)
      colours.insert(static_cast<const std::uint32_t*>(img->pixels)[y * (img->pitch / 4) + x]);
  SDL_FreeSurface(img);
  EXPECT_GE(colours.size(), 10u);
}

TEST_F(AppRunTest, FailedExpectExitsOneNamingTheLine) {
  auto path = script("fail.txt", "set-int Score 3\n# the next line is right\nexpect Score 3\nexpect Score 4\n");
  auto r = runTapway(headless({"--script", path}));
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("fail.txt:4: expect: Score is \"3\", expected \"4\""), std::string::npos) << r.err;
}

TEST_F(AppRunTest, BadScenarioLineRunsNothing) {
  auto path = script("bad.txt", "set-int Score 3\nsave\nframes ten\n");
  auto r = runTapway(headless({"--script", path}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.txt:3: frames: expected a whole number"), std::string::npos) << r.err;
  // Checked before the first line ran: nothing was saved.
  r = runTapway(headless({"--script", script("read.txt", "print Score\n")}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Score=<none>\n");
}

TEST_F(AppRunTest, CommandLineStatuses) {
  auto r = runTapway({"--frames", "ten"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--frames needs a whole number"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("usage: tapway"), std::string::npos) << r.err;
  EXPECT_EQ(runTapway({"--headless", "--assets", (dir_.path() / "none").string()}).status, 2);

  r = runTapway({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("tapway ") + TAPWAY_VERSION + "\n");

  // Headless without a script: a fixed number of frames, then a normal exit.
  r = runTapway(headless({"--frames", "30"}));
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  r = runTapway(headless({"--scene", "NoSuchScene"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NoSuchScene"), std::string::npos) << r.err;
}

// Closing the terminal (SIGHUP), Ctrl+\ (SIGQUIT), a failing power supply
// (SIGPWR), a timer or any other signal whose default would end the game
// ends it as SIGTERM and Ctrl+C do: with what was unsaved written.
TEST_F(AppRunTest, UnsavedValuesSurviveEveryEndingSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGPWR, SIGVTALRM,
                  SIGPROF, SIGIO, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(sig);
    const std::string key = "Alive" + std::to_string(sig);
    // Set without a save, then frames enough to still be running when the
    // signal comes.
    auto path =
        script("long.txt", "set-int " + key + " 7\nset-vector PosFlag 1 2 3\nprint " + key + "\nframes 100000000\n");
    test::Child child(headless({"--script", path}));
    ASSERT_TRUE(child.waitForOutput(key + "=7\n", std::chrono::seconds(30)));
    child.signal(sig);
    auto r = child.finish(std::chrono::seconds(30));
    EXPECT_FALSE(r.timedOut);
    EXPECT_TRUE(r.exited) << "ended by signal " << r.status;
    EXPECT_EQ(r.status, 0) << r.err;

    r = runTapway(headless({"--script", script("read.txt", "print " + key + "\nprint-vector PosFlag\n")}));
    EXPECT_EQ(r.out, key + "=7\nPosFlag=(1, 2, 3)\n") << r.err;
  }
}

// A run killed while writing a replay or a picture leaves its temporary
// file; the next start, holding the folder, clears it.
TEST_F(AppRunTest, TheNextStartClearsWhatAKilledRunLeftHalfWritten) {
  dir_.write("data/replays/Level1.tap.tmp", "half a replay");
  dir_.write("data/.2025-06-01-120000.png.part", "half a picture");
  dir_.write("data/replays/Level1.tap", "a kept replay");
  auto r = runTapway(headless({"--frames", "1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "data/replays/Level1.tap.tmp"));
  EXPECT_FALSE(fs::exists(dir_.path() / "data/.2025-06-01-120000.png.part"));
  EXPECT_TRUE(fs::exists(dir_.path() / "data/replays/Level1.tap"));
}

TEST_F(AppRunTest, ValuesSetWithoutSaveLastIntoTheNextRun) {
  auto r = runTapway(headless({"--script", script("one.txt", "set-string Name Tap way\nset-float Volum 0\n")}));
  ASSERT_EQ(r.status, 0) << r.err;
  r = runTapway(headless({"--script", script("two.txt", "print Name\nprint Volum\nset-int Volum 1\nquit\n")}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Name=Tap way\nVolum=0\n");
  // "quit" is a normal exit too: the int that replaced the float is kept.
  r = runTapway(headless({"--script", script("three.txt", "print-store\n")}));
  EXPECT_EQ(r.out, "Name=Tap way\nVolum=1\n");
}

// A second copy of the game on the same data folder would overwrite the
// first one's progress with its own: it is refused before it touches the
// store, and the lock dies with the first copy, even by SIGKILL.
TEST_F(AppRunTest, SecondCopyOnOneDataFolderIsRefusedUntilTheFirstEnds) {
  test::Child first(headless({"--script", script("first.txt", "print Running\nframes 100000000\n")}));
  ASSERT_TRUE(first.waitForOutput("Running=<none>\n", std::chrono::seconds(30)));

  auto second = runTapway(headless({"--script", script("second.txt", "set-int Second 2\nsave\nprint Second\n")}));
  EXPECT_TRUE(second.exited);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err.rfind("tapway: another copy of the game (process ", 0), 0u) << second.err;
  EXPECT_NE(second.err.find((dir_.path() / "data").string()), std::string::npos) << second.err;
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;

  first.signal(SIGKILL);
  auto killed = first.finish(std::chrono::seconds(30));
  EXPECT_FALSE(killed.exited);
  auto third = runTapway(headless({"--script", script("third.txt", "print Second\n")}));
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.out, "Second=<none>\n");
}

// Files that cannot be scripts end the run at once with one line and
// status 1: /dev/zero used to abort on running out of memory, and a folder
// ran as an empty script.
TEST_F(AppRunTest, ScriptThatIsNoFileEndsTheRunInOneLine) {
  std::filesystem::create_directories(dir_.path() / "folder.txt");
  struct Case {
    std::string file, message;
  } cases[] = {
      {"/dev/zero", "tapway: /dev/zero: is not a regular file"},
      {(dir_.path() / "folder.txt").string(), "folder.txt: is a folder, not a scenario file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = runTapway(headless({"--script", c.file}));
    EXPECT_TRUE(r.exited) << "ended by signal " << r.status;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Makes `folder` read-only for this process alone, root included: a
// read-only bind mount of it in a mount namespace of the process's own (so
// nothing is left mounted however the process ends). A reason when it
// cannot be made.
std::string readOnlyMount(const fs::path& folder) {
  if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    return std::string("no read-only bind mount: ") + std::strerror(errno);
  return {};
}

// On a data folder that cannot be written the saved progress is still
// played, the player is told once that it cannot be saved, and a scenario
// "save" fails instead of passing for a save that wrote nothing. For root,
// whom folder modes do not stop, the folder is a read-only mount instead of
// mode 0500, so the program runs from wherever it was built.
TEST_F(AppRunTest, ReadOnlyDataFolderPlaysTheSavedProgressAndSaveFails) {
  auto r = runTapway(headless({"--script", script("one.txt", "set-int DiamondTotal 12\nsave\n")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path data = dir_.path() / "data";
  const std::string read =
      script("read.txt", "print DiamondTotal\nset-int DiamondTotal 13\nsave\nprint DiamondTotal\n");
  std::function<std::string()> readOnly;
  if (geteuid() == 0) {
    const std::string why = test::inChild([&] { return readOnlyMount(data); });
    if (!why.empty()) GTEST_SKIP() << "cannot make the data folder read-only for root here: " << why;
    readOnly = [&] { return readOnlyMount(data); };
  } else {
    ::chmod(data.c_str(), 0500);
  }

  test::Child child(headless({"--script", read}), {}, readOnly);
  r = child.finish(std::chrono::seconds(60));
  ::chmod(data.c_str(), 0700);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "DiamondTotal=12\n");
  EXPECT_NE(r.err.find("read.txt:3: "), std::string::npos) << r.err;
  const std::string warning = "progress made in this run cannot be saved";
  const auto first = r.err.find(warning);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;

  r = runTapway(headless({"--script", script("again.txt", "print DiamondTotal\n")}));
  EXPECT_EQ(r.out, "DiamondTotal=12\n") << r.err;
}

}  // namespace
}  // namespace tapway
