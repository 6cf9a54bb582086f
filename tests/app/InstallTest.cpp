// cmake --install into a fresh prefix: the program, its assets, the desktop
// entry and the icon land in the standard places, and the installed program
// started from elsewhere finds its assets beside it, and only there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestEngine.h"

namespace tapway {
namespace {
namespace fs = std::filesystem;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command; its status, with stdout and stderr in `log`.
int run(const std::string& command, const fs::path& log) {
  const int raw = std::system((command + " > " + quoted(log) + " 2>&1").c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Install, IntoAFreshPrefixTheProgramStartsAndFindsItsAssetsThere) {
  test::TempDir dir("tapway-install");
  const fs::path prefix = dir.path() / "prefix";
  const fs::path log = dir.path() / "log.txt";
  ASSERT_EQ(run(quoted(TAPWAY_CMAKE) + " --install " + quoted(TAPWAY_BUILD_DIR) + " --prefix " + quoted(prefix), log),
            0)
      << slurp(log);

  const fs::path exe = prefix / "bin" / "tapway";
  const fs::path assets = prefix / "share" / "tapway" / "assets";
  EXPECT_TRUE(fs::is_regular_file(exe));
  EXPECT_TRUE(fs::is_regular_file(assets / "Scenes" / "Game.json"));
  EXPECT_TRUE(fs::is_regular_file(assets / "Sprites" / "Runner0.json"));
  const std::string entry = slurp(prefix / "share" / "applications" / "tapway.desktop");
  EXPECT_NE(entry.find("\nExec=tapway\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=tapway\n"), std::string::npos) << entry;
  const std::string icon = slurp(prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "tapway.svg");
  EXPECT_EQ(icon.rfind("<svg ", 0), 0u) << "an SVG image";

  // From a folder with no assets, with no folder given and none in the
  // environment: the one place left is the installed one.
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere);
  const std::string start = "cd " + quoted(elsewhere) + " && env -u TAPWAY_ASSETS " + quoted(exe) +
                            " --headless --frames 30 --data-dir " + quoted(dir.path() / "data");
  EXPECT_EQ(run(start, log), 0) << slurp(log);

  // Without them the program says where it looked, the installed place among them.
  fs::remove_all(assets);
  EXPECT_EQ(run(start, log), 1);
  const std::string said = slurp(log);
  EXPECT_NE(said.find("no assets folder found"), std::string::npos) << said;
  EXPECT_NE(said.find(assets.lexically_normal().string()), std::string::npos) << said;
}

}  // namespace
}  // namespace tapway
