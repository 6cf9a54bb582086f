// The command line: what each good line sets, and the message for each bad one.
#include "app/Options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestEngine.h"

namespace tapway {
namespace {
namespace fs = std::filesystem;
using Action = ParsedCommandLine::Action;

// Parsing an empty list is a plain run, and these are the values the program starts with when
// nothing overrides them.
TEST(OptionsTest, DefaultsWithNoArguments) {
  auto r = parseCommandLine({});
  ASSERT_EQ(r.action, Action::Run);
  EXPECT_EQ(r.options.scene, "Menu");
  EXPECT_EQ(r.options.seed, 1u);
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.frames);
  // The path options convert to bool, which a plain fs::path cannot, so false here means that no
  // path was given at all, not that an empty one was.
  EXPECT_FALSE(r.options.dataDir);
  EXPECT_FALSE(r.options.assets);
  EXPECT_FALSE(r.options.script);
  EXPECT_FALSE(r.options.autoplay);
  EXPECT_FALSE(r.options.verbose);
}

// Each case pairs a command line with a check of the options that line is meant to set. The checks
// leave the other options alone, so a side effect on one of them would not show here.
TEST(OptionsTest, GoodCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const AppOptions&)> check;
  };
  // The seed 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value. The table of bad
  // lines holds the number one above it, so the two cases together pin the limit.
  const std::vector<Case> cases = {
      {{"--headless", "--frames", "10"},
       [](const AppOptions& o) {
         EXPECT_TRUE(o.headless);
         EXPECT_EQ(o.frames, 10);
       }},
      {{"--frames=0"}, [](const AppOptions& o) { EXPECT_EQ(o.frames, 0); }},
      {{"--seed=42"}, [](const AppOptions& o) { EXPECT_EQ(o.seed, 42u); }},
      {{"--seed", "18446744073709551615"}, [](const AppOptions& o) { EXPECT_EQ(o.seed, 18446744073709551615ull); }},
      {{"--data-dir", "saves", "--assets", "art", "--scene", "Game", "--script", "s.txt", "--autoplay", "--verbose"},
       [](const AppOptions& o) {
         EXPECT_EQ(o.dataDir, fs::path("saves"));
         EXPECT_EQ(o.assets, fs::path("art"));
         EXPECT_EQ(o.scene, "Game");
         EXPECT_EQ(o.script, fs::path("s.txt"));
         EXPECT_TRUE(o.autoplay);
         EXPECT_TRUE(o.verbose);
       }},
      // A value may itself look like an option: it is taken as given.
      {{"--scene", "--weird"}, [](const AppOptions& o) { EXPECT_EQ(o.scene, "--weird"); }},
      // The last of a repeated option wins.
      {{"--seed", "3", "--seed", "4"}, [](const AppOptions& o) { EXPECT_EQ(o.seed, 4u); }},
      {{"--validate-levels", "--levels", "3-17"},
       [](const AppOptions& o) {
         EXPECT_TRUE(o.validateLevels);
         EXPECT_EQ(o.levelsFirst, 3);
         EXPECT_EQ(o.levelsLast, 17);
       }},
      {{"--levels=9"},
       [](const AppOptions& o) {
         // A range alone does not switch validation on. A single number stands for both ends, so 9
         // gives first 9 and last 9.
         EXPECT_FALSE(o.validateLevels);
         EXPECT_EQ(o.levelsFirst, 9);
         EXPECT_EQ(o.levelsLast, 9);
       }},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    auto r = parseCommandLine(c.args);
    // ASSERT leaves the test function, so a line that fails to parse also keeps the later cases
    // from running; the joined line in the trace tells which one it was.
    ASSERT_EQ(r.action, Action::Run) << r.error;
    c.check(r.options);
  }
}

TEST(OptionsTest, HelpAndVersion) {
  EXPECT_EQ(parseCommandLine({"--help"}).action, Action::Help);
  // Help wins over an ordinary option beside it, where --headless alone would give Run.
  EXPECT_EQ(parseCommandLine({"--headless", "-h"}).action, Action::Help);
  EXPECT_EQ(parseCommandLine({"--version"}).action, Action::Version);
  EXPECT_EQ(versionText(), std::string("tapway ") + TAPWAY_VERSION);
  // A bad argument is reported even next to --help.
  EXPECT_EQ(parseCommandLine({"--help", "--nope"}).action, Action::Error);
}

TEST(OptionsTest, BadCommandLinesNameTheArgument) {
  struct Case {
    std::vector<std::string> args;
    // Looked for as a part of the error, so a case may give just the start of a long message. The
    // cases that go on to the quoted value also pin that the error repeats it.
    std::string message;
  };
  // Near-identical lines differ on purpose: "--seed" at the end has no value, while "--seed=" has
  // an empty one, which then fails as a number. For --levels, "5-3" runs backwards, "0" lies below
  // the first level and "2-" lacks its end.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--bogus=1"}, "unknown option \"--bogus\""},
      {{"play"}, "unexpected argument \"play\""},
      {{"-x"}, "unexpected argument \"-x\""},
      {{"--seed"}, "--seed needs a value"},
      {{"--headless", "--data-dir"}, "--data-dir needs a value"},
      {{"--seed", "-1"}, "--seed needs a whole number"},
      {{"--seed", "1.5"}, "--seed needs a whole number"},
      {{"--seed", "18446744073709551616"}, "--seed needs a whole number"},
      {{"--seed="}, "--seed needs a whole number"},
      {{"--frames", "ten"}, "--frames needs a whole number of frames, not \"ten\""},
      {{"--frames", "-5"}, "--frames needs a whole number"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--scene", ""}, "--scene needs a scene name"},
      {{"--data-dir="}, "--data-dir needs a folder"},
      {{"--script="}, "--script needs a file"},
      {{"--levels", "5-3"}, "--levels needs N or FIRST-LAST (levels from 1), not \"5-3\""},
      {{"--levels", "0"}, "--levels needs N or FIRST-LAST"},
      {{"--levels", "2-"}, "--levels needs N or FIRST-LAST"},
      {{"--validate-levels=yes"}, "--validate-levels takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    auto r = parseCommandLine(c.args);
    ASSERT_EQ(r.action, Action::Error);
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
  }
}

// The folders are created from the lowest priority to the highest and none is removed, so each new
// result also shows that the newest folder beats those made before it. Creating them in another
// order would prove less.
TEST(OptionsTest, AssetsFolderIsTheFirstThatExists) {
  test::TempDir root("tapway-assets");
  const fs::path env = root.path() / "env-assets";
  const fs::path cwd = root.path() / "cwd";
  // The program's folder lies two levels below the source tree: the tree's assets are at
  // ../../assets from here, the installed ones at ../share/tapway/assets.
  const fs::path exe = root.path() / "tree" / "build" / "default";
  const fs::path tree = root.path() / "tree" / "assets";
  const fs::path installed = root.path() / "tree" / "build" / "share" / "tapway" / "assets";
  fs::create_directories(cwd);
  fs::create_directories(exe);

  std::vector<std::string> tried;
  // With no candidate on disk the result is an empty path, and the list still tells where the
  // search looked.
  EXPECT_EQ(findAssetsDir(nullptr, cwd, exe, &tried), fs::path());
  EXPECT_EQ(tried.size(), 3u);  // no variable: cwd, source tree, installed copy

  fs::create_directories(installed);
  EXPECT_EQ(findAssetsDir(nullptr, cwd, exe), installed);
  fs::create_directories(tree);
  EXPECT_EQ(findAssetsDir(nullptr, cwd, exe), tree);
  fs::create_directories(cwd / "assets");
  EXPECT_EQ(findAssetsDir(nullptr, cwd, exe), cwd / "assets");
  // A variable naming a missing folder is passed over, an existing one wins.
  EXPECT_EQ(findAssetsDir(env.c_str(), cwd, exe), cwd / "assets");
  fs::create_directories(env);
  EXPECT_EQ(findAssetsDir(env.c_str(), cwd, exe), env);
  // An empty variable counts as unset: the search falls through to the working directory although
  // the folder the variable named before now exists.
  EXPECT_EQ(findAssetsDir("", cwd, exe), cwd / "assets");
}

}  // namespace
}  // namespace tapway
