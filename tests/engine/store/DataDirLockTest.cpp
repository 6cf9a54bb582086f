// The data folder lock within one process: flock() locks belong to an open
// file, so a second lock taken here conflicts exactly as another process's
// would (the two-process case, with a SIGKILL, is in AppRunTest).
#include "engine/store/DataDirLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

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

}  // namespace
