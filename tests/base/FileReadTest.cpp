// Whatever lies at a path, the reader says what it is at once, reads a
// regular file whole and never more than the caller's limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/FileRead.h"
#include "support/TestEngine.h"

namespace base {
namespace {

namespace fs = std::filesystem;

TEST(FileRead, TellsWhatThePathIsAndKeepsToTheLimit) {
  tapway::test::TempDir dir("file-read");
  constexpr std::size_t kLimit = 10;
  dir.write("ten", "0123456789");
  dir.write("eleven", "0123456789+");
  dir.write("empty", "");
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  fs::create_symlink(dir.path() / "ten", dir.path() / "link");
  struct Case {
    const char* name;
    ReadFailure failure;
    std::string bytes = "";
    bool viaLink = false;
  } cases[] = {
      {"ten", ReadFailure::None, "0123456789"},
      {"link", ReadFailure::None, "0123456789"},
      {"empty", ReadFailure::None},
      {"eleven", ReadFailure::TooLong},
      {"folder", ReadFailure::NotRegular},
      {"fifo", ReadFailure::NotRegular},
      {"zero", ReadFailure::NotRegular, "", true},
      {"dangling", ReadFailure::DanglingLink},
      {"missing", ReadFailure::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRead read = readRegularFile(dir.path() / c.name, kLimit);
    EXPECT_EQ(read.failure, c.failure);
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_EQ(bool(read), c.failure == ReadFailure::None);
    if (c.failure == ReadFailure::NotRegular) {
      EXPECT_EQ(read.viaLink, c.viaLink);
    }
  }
  EXPECT_TRUE(S_ISFIFO(readRegularFile(dir.path() / "fifo", kLimit).mode));
  EXPECT_TRUE(S_ISCHR(readRegularFile(dir.path() / "zero", kLimit).mode));
}

// A file that holds more than its size says (as those under /proc, whose
// size is 0) is read whole, and still refused past the limit.
TEST(FileRead, AFileLongerThanItsSizeSaysIsReadWholeWithinTheLimit) {
  const fs::path file = "/proc/self/mountinfo";
  ASSERT_EQ(fs::file_size(file), 0u) << "this system gives /proc files a size";
  const FileRead read = readRegularFile(file, 1 << 20);
  ASSERT_TRUE(read) << int(read.failure);
  // More than the one byte past its size that the first read has room for.
  EXPECT_GT(read.bytes.size(), 100u);
  EXPECT_EQ(read.bytes.back(), '\n');
  EXPECT_EQ(readRegularFile(file, 100).failure, ReadFailure::TooLong);
}

}  // namespace
}  // namespace base
