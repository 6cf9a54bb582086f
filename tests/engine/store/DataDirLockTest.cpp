// The data folder lock within one process: flock() locks belong to an open
// file, so a second lock taken here conflicts exactly as another process's
// would (the two-process case, with a SIGKILL, is in AppRunTest).
#include "engine/store/DataDirLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/TestEngine.h"

namespace {
namespace fs = std::filesystem;
using eng::DataDirLock;
using State = DataDirLock::State;

TEST(DataDirLockTest, OneHolderAtATimeAndTheOtherIsToldWho) {
  tapway::test::TempDir dir("tapway-lock");
  std::optional<DataDirLock> first(std::in_place, dir.path());
  ASSERT_EQ(first->state(), State::Held) << first->message();

  DataDirLock second(dir.path());
  EXPECT_EQ(second.state(), State::Taken);
  EXPECT_NE(second.message().find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << second.message();
  EXPECT_NE(second.message().find(dir.path().string()), std::string::npos) << second.message();

  first.reset();
  EXPECT_EQ(DataDirLock(dir.path()).state(), State::Held);
}

TEST(DataDirLockTest, ALinkInThePlaceOfTheLockFileIsNotFollowed) {
  tapway::test::TempDir dir("tapway-lock");
  const fs::path victim = dir.path() / "victim.txt";
  std::ofstream(victim) << "keep me";
  fs::create_symlink(victim, dir.path() / DataDirLock::kFileName);
  DataDirLock lock(dir.path());
  EXPECT_EQ(lock.state(), State::Unlocked);
  EXPECT_NE(lock.message().find(DataDirLock::kFileName), std::string::npos) << lock.message();
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

// What a killed run left half-written (a replay's .tmp, a picture's hidden
// .part) goes at the next start, but only by the holder of the lock: while
// another copy plays, the files may be its own, being written.
TEST(DataDirLockTest, TheHolderRemovesLeftoversOfKilledRunsAndNothingElse) {
  tapway::test::TempDir dir("tapway-leftovers");
  const fs::path outside = dir.path() / "outside.tmp";
  const fs::path data = dir.path() / "data";
  dir.write("outside.tmp", "not yours");
  const std::vector<std::string> leftovers = {".2025-06-01-120000.png.part", "replays/Level1.tap.tmp",
                                              "replays/link.tmp"};
  const std::vector<std::string> kept = {"progress.db", "progress.db-journal", "2025-06-01-120000.png",
                                         "replays/Level1.tap", "notes.tmp.txt", "part", ".tmp"};
  for (const auto& name : leftovers) dir.write("data/" + name, "half");
  for (const auto& name : kept) dir.write("data/" + name, "whole");
  fs::remove(data / "replays/link.tmp");
  fs::create_symlink(outside, data / "replays/link.tmp");
  fs::create_directory(data / "folder.tmp");
  auto present = [&](const std::string& name) { return fs::exists(fs::symlink_status(data / name)); };

  DataDirLock holder(data);
  ASSERT_EQ(holder.state(), State::Held) << holder.message();
  DataDirLock other(data);
  ASSERT_EQ(other.state(), State::Taken);
  EXPECT_EQ(other.removeLeftovers(), 0);
  for (const auto& name : leftovers) EXPECT_TRUE(present(name)) << name << " removed by a copy without the lock";

  EXPECT_EQ(holder.removeLeftovers(), 3);
  for (const auto& name : leftovers) EXPECT_FALSE(present(name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(present(name)) << name;
  EXPECT_TRUE(fs::is_directory(data / "folder.tmp"));
  EXPECT_TRUE(fs::exists(outside));
}

// A FIFO at the lock file's name neither holds the start nor counts as a lock.
TEST(DataDirLockTest, AFifoInThePlaceOfTheLockFileIsNoLock) {
  tapway::test::TempDir dir("tapway-lock-fifo");
  ASSERT_EQ(::mkfifo((dir.path() / DataDirLock::kFileName).c_str(), 0600), 0);
  DataDirLock lock(dir.path());
  EXPECT_EQ(lock.state(), State::Unlocked);
  EXPECT_NE(lock.message().find("is a FIFO, not a lock file"), std::string::npos) << lock.message();
}

}  // namespace
