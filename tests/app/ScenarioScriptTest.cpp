// Reading scenario files: every bad line is refused with the file and line
// number before anything runs; good lines keep their arguments exactly.
#include "app/ScenarioScript.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/ScenarioRunner.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

Scenario parse(const std::string& text) { return parseScenario(text, "demo.txt", scenarioSyntax()); }

std::string refusal(const std::string& text) {
  try {
    parse(text);
  } catch (const ScenarioError& e) {
    return e.what();
  }
  return "<accepted>";
}

TEST(ScenarioScriptTest, BadLinesAreRefusedWithFileAndLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"frames 10\nfly\n", "demo.txt:2: unknown command \"fly\""},
      {"\n# settle\n\nframes\n", "demo.txt:4: frames takes 1 argument (usage: frames N)"},
      {"frames 1 2", "demo.txt:1: frames takes 1 argument"},
      {"frames -1", "demo.txt:1: frames: expected a whole number of 0 or more, got \"-1\""},
      {"frames 1.5", "demo.txt:1: frames: expected a whole number of 0 or more, got \"1.5\""},
      {"wait -0.5", "demo.txt:1: wait: expected a number of seconds of 0 or more, got \"-0.5\""},
      {"wait nan", "demo.txt:1: wait: expected a number of seconds"},
      {"wait 1e40", "demo.txt:1: wait: expected a number of seconds"},
      {"set-int Score 2147483648", "demo.txt:1: set-int: expected a whole number from -2147483648 to 2147483647"},
      {"set-int Score", "demo.txt:1: set-int takes 2 arguments (usage: set-int KEY VALUE)"},
      {"set-float Volum loud", "demo.txt:1: set-float: expected a number, got \"loud\""},
      {"set-vector PosFlag 1 2", "demo.txt:1: set-vector takes 4 arguments"},
      {"set-string", "demo.txt:1: set-string takes at least 1 argument (usage: set-string KEY TEXT)"},
      {"print", "demo.txt:1: print takes 1 argument"},
      {"tap now", "demo.txt:1: tap takes 0 arguments"},
      {"drag /Canvas/List 0 -300", "demo.txt:1: drag takes 4 arguments (usage: drag PATH DX DY SECONDS)"},
      {"screenshot", "demo.txt:1: screenshot: needs a file name"},
      {"screenshot shot.jpg", "demo.txt:1: screenshot: the file name must end in .png, got \"shot.jpg\""},
      // A key the window could never give would reach nothing in the game.
      {"frames 1\nkey Foo", "demo.txt:2: key: unknown key \"Foo\" (keys are named as A, R, Escape, Space, F11)"},
      {"key a", "demo.txt:1: key: unknown key \"a\"; the key is named \"A\""},
      {"key escape", "demo.txt:1: key: unknown key \"escape\"; the key is named \"Escape\""},
      // A comment word ends the arguments: the count is still checked.
      {"frames # sixty", "demo.txt:1: frames takes 1 argument"},
      // The first bad line is the one reported, wherever it is.
      {"frames 1\nframes 2\nprint A\nkey\nbogus\n", "demo.txt:4: key takes 1 argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(refusal(c.text).find(c.message), std::string::npos) << refusal(c.text);
  }
}

TEST(ScenarioScriptTest, GoodLinesKeepTheirArguments) {
  const Scenario s = parse(
      "# a comment line\r\n"
      "   \t\r\n"
      "frames 60   # one second\r\n"
      "set-float Volum 0.1\n"
      "set-int Score +3\n"
      "set-string Name   Tap # way  \n"
      "set-string Empty\n"
      "expect Name Tap # way\n"
      "drag /Canvas/Pages -300 0 0.25\n"
      "screenshot out/my shot.png");
  ASSERT_EQ(s.commands.size(), 8u);
  EXPECT_EQ(s.file, "demo.txt");
  const auto& frames = s.commands[0];
  EXPECT_EQ(frames.line, 3);
  EXPECT_EQ(frames.args[0].integer, 60);
  // The float is the one the store and the engine would hold.
  EXPECT_EQ(static_cast<float>(s.commands[1].args[1].number), 0.1f);
  EXPECT_EQ(s.commands[2].args[1].integer, 3);
  // Free text is taken whole, "#" included; only the blanks around it go.
  EXPECT_EQ(s.commands[3].args[1].text, "Tap # way");
  EXPECT_EQ(s.commands[4].args[1].text, "");
  EXPECT_EQ(s.commands[5].args[1].text, "Tap # way");
  const auto& drag = s.commands[6];
  EXPECT_EQ(drag.line, 9);
  EXPECT_EQ(drag.args[0].text, "/Canvas/Pages");
  EXPECT_EQ(drag.args[1].number, -300);
  EXPECT_EQ(drag.args[3].number, 0.25);
  EXPECT_EQ(s.commands[7].args[0].text, "out/my shot.png");
}

// Files that cannot be a script are refused by name before a line is read:
// a missing one, a folder (which used to run as an empty script), a device
// that never ends, a pipe (which must not hang the start) and one past the
// size limit (made sparse, so the test writes nothing).
TEST(ScenarioScriptTest, UnreadableFileIsNamed) {
  test::TempDir dir;
  const auto fifo = dir.path() / "pipe.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto big = dir.path() / "big.txt";
  std::filesystem::create_directory(dir.path() / "folder.txt");
  dir.write("big.txt", "frames 1\n");
  std::filesystem::resize_file(big, kMaxScenarioBytes + 1);
  struct Case {
    std::filesystem::path file;
    std::string message;
  } cases[] = {
      {dir.path() / "missing.txt", "missing.txt: cannot open the scenario file"},
      {dir.path() / "folder.txt", "folder.txt: is a folder, not a scenario file"},
      {"/dev/zero", "/dev/zero: is not a regular file"},
      {fifo, "pipe.txt: is not a regular file"},
      {big, "big.txt: the scenario file is longer than 4194304 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    try {
      loadScenario(c.file, scenarioSyntax());
      ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Exactly at the limit it is read.
  dir.write("big.txt", "frames 1\n#" + std::string(kMaxScenarioBytes - 10, '-'));
  EXPECT_EQ(loadScenario(big, scenarioSyntax()).commands.size(), 1u);
}

TEST(ScenarioScriptTest, ByteOrderMarkAtTheStartIsSkipped) {
  test::TempDir dir;
  dir.write("bom.txt",
            "\xEF\xBB\xBF"
            "frames 2\nprint Score\n");
  const Scenario s = loadScenario(dir.path() / "bom.txt", scenarioSyntax());
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].name, "frames");
  EXPECT_EQ(s.commands[0].args[0].integer, 2);
  // Only at the very start: elsewhere it is part of a word.
  EXPECT_NE(refusal("frames 1\n\xEF\xBB\xBF"
                    "frames 2\n")
                .find("demo.txt:2: unknown command"),
            std::string::npos);
}

}  // namespace
}  // namespace tapway
