/*
 * Checks how the data folder is chosen and created. The order of preference is tested by passing
 * the override and both variables as plain arguments, so only the environment test has to change
 * XDG_DATA_HOME for the process, and folder creation runs in a temporary directory.
 */
#include "engine/store/DataDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

namespace {
namespace fs = std::filesystem;

TEST(DataDirTest, OverrideThenXdgThenHome) {
  struct Case {
    const char* name;
    std::optional<fs::path> override;
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // The override is returned unchanged, while the other sources get a suffix: /x/data becomes
  // /x/data/tapway, and /home/p becomes /home/p/.local/share/tapway. An empty result means no
  // source was usable.
  const Case cases[] = {
      {"override wins", fs::path("/srv/saves"), "/x", "/home/p", "/srv/saves"},
      {"xdg data home", std::nullopt, "/x/data", "/home/p", "/x/data/tapway"},
      {"empty xdg falls back to home", std::nullopt, "", "/home/p", "/home/p/.local/share/tapway"},
      {"relative xdg is ignored", std::nullopt, "rel/data", "/home/p", "/home/p/.local/share/tapway"},
      {"unset xdg", std::nullopt, nullptr, "/home/p", "/home/p/.local/share/tapway"},
      {"empty override counts as none", fs::path(), "/x", "/home/p", "/x/tapway"},
      {"nowhere at all", std::nullopt, nullptr, nullptr, fs::path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eng::resolveDataDir(c.override, c.xdg, c.home), c.expected);
  }
  // A relative --data-dir is taken from the working folder.
  EXPECT_EQ(eng::resolveDataDir(fs::path("saves"), nullptr, nullptr), fs::current_path() / "saves");
}

TEST(DataDirTest, ReadsTheEnvironment) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv; nullopt keeps unset apart from
  // empty, so the restore is exact.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_DATA_HOME", "/xdg-test", 1);
  EXPECT_EQ(eng::dataDir(), fs::path("/xdg-test/tapway"));
  EXPECT_EQ(eng::dataDir(fs::path("/elsewhere")), fs::path("/elsewhere"));
  if (saved)
    setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(DataDirTest, EnsureNamesTheFolderThatCannotBeMade) {
  std::string pattern = (fs::temp_directory_path() / "tapway-dir-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  // A regular file cannot have children, so creation below it fails even for root.
  std::ofstream(root / "plain") << "x";

  std::string error;
  EXPECT_FALSE(eng::ensureDataDir(root / "plain" / "tapway", &error));
  EXPECT_NE(error.find((root / "plain").string()), std::string::npos) << error;

  // An existing folder is fine and keeps its mode.
  ::chmod(root.c_str(), 0755);
  EXPECT_TRUE(eng::ensureDataDir(root, &error));
  struct stat st {};
  ::stat(root.c_str(), &st);
  // The mask drops the file type bits. mkdtemp made the folder 0700, so 0755 shows that
  // ensureDataDir left the chmod alone.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  fs::remove_all(root);
}

}  // namespace
