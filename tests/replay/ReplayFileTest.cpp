// Replay files: what is written reads back the same, stays small, and
// anything damaged, cut short or foreign is refused with a reason (and the
// file's name), never read as a different replay.
#include "replay/ReplayFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildCall.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;

Replay sample() {
  Replay r;
  r.fingerprint = 0x0123456789abcdefull;
  r.seed = 0xfedcba9876543210ull;
  r.spawn = {-5.0f, 12.5f, 0.25f};
  r.level = 12;
  r.levels = 2;
  r.playLevel = 11;
  r.flags = Replay::kFlagPurpleRush;
  r.diamonds = 7;
  r.steps = 20000;
  r.character = "Prefabs/Character/0";
  // Deltas around the varint byte edges, and two taps on one step.
  r.taps = {0, 0, 127, 255, 16511, 16512, 19999, 20000};
  return r;
}

// A kept best run: the runner's pose at every step, through to its last.
Replay withPath() {
  Replay r = sample();
  r.steps = 40;
  r.taps = {3, 40};
  for (std::uint32_t s = 0; s <= r.steps; ++s)
    r.path.push_back({-5.0f + 0.044f * static_cast<float>(s), 12.5f, s > 20 ? 90.0f : 0.0f, 1.5f, 1.25f});
  return r;
}

TEST(ReplayFile, ReadsBackWhatItWrote) {
  Replay edges = sample();
  edges.playLevel = -1;  // the level index of a store from elsewhere
  edges.flags = Replay::kFlagPurpleRush | Replay::kFlagSlowDown;
  edges.steps = Replay::kMaxSteps;
  edges.taps = {Replay::kMaxSteps};
  Replay empty = sample();
  empty.taps.clear();
  empty.steps = 0;
  for (const Replay& r : {sample(), edges, empty, withPath()}) EXPECT_EQ(decodeReplay(encodeReplay(r)), r);
  // Without a path it is written as version 1, as games without the ghost
  // wrote it; with one, as version 2.
  EXPECT_EQ(encodeReplay(sample())[4], 1);
  EXPECT_EQ(encodeReplay(withPath())[4], 2);

  test::TempDir dir("replay");
  const auto file = dir.path() / "replays" / "Level12.tap";
  writeReplayFile(file, sample());
  EXPECT_EQ(readReplayFile(file), sample());
  // Written again: replaced whole, no temporary file left beside it.
  writeReplayFile(file, edges);
  EXPECT_EQ(readReplayFile(file), edges);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(ReplayFile, IsSmall) {
  // Two minutes of play (6000 steps) with a tap every 60 steps: a byte or
  // two a tap after a header of some 75 bytes.
  Replay r = sample();
  r.steps = 6000;
  r.taps.clear();
  for (std::uint32_t s = 40; s < 6000; s += 60) r.taps.push_back(s);
  EXPECT_LE(encodeReplay(r).size(), 80 + r.taps.size());
  // Its path adds 20 bytes a step and a few for the count.
  const Replay p = withPath();
  Replay bare = p;
  bare.path.clear();
  EXPECT_LE(encodeReplay(p).size(), encodeReplay(bare).size() + 20 * p.path.size() + 3);
}

TEST(ReplayFile, EveryCutShortCopyIsRefused) {
  for (const Replay& r : {sample(), withPath()}) {
    const std::vector<std::uint8_t> whole = encodeReplay(r);
    for (std::size_t n = 0; n < whole.size(); ++n) {
      std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_THROW(decodeReplay(cut), ReplayError) << "cut to " << n << " bytes";
    }
  }
  const std::vector<std::uint8_t> whole = encodeReplay(sample());
  test::TempDir dir("replay");
  const auto file = dir.path() / "Level3.tap";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), 30);
  try {
    readReplayFile(file);
    FAIL() << "a truncated file was read";
  } catch (const ReplayError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
  }
}

TEST(ReplayFile, DamagedOrForeignBytesAreRefusedWithAReason) {
  const std::vector<std::uint8_t> good = encodeReplay(sample());
  auto withCheck = [](std::vector<std::uint8_t> body) {
    // Re-seal an edited body, so that only the edit is wrong.
    body.resize(body.size() - 4);
    std::uint32_t h = 0x811c9dc5u;
    for (std::uint8_t b : body) h = (h ^ b) * 0x01000193u;
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(h >> (8 * i)));
    return body;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  std::vector<Case> cases;
  {
    auto b = good;
    b[0] = 'X';
    cases.push_back({"another magic", b, "not a replay file"});
  }
  {
    auto b = good;
    b[4] = 3;
    cases.push_back({"a later version", b, "version 3"});
  }
  {
    // Marked as carrying a path, but the bytes end after the taps.
    auto b = good;
    b[4] = 2;
    cases.push_back({"a path promised, none there", withCheck(b), "truncated"});
  }
  {
    // A pose count past the attempt's steps (41 steps: 42 poses at most).
    auto b = encodeReplay(withPath());
    const std::size_t count = b.size() - 4 - 20 * 41 - 1;
    ASSERT_EQ(b[count], 41);
    b[count] = 43;
    cases.push_back({"more poses than steps", withCheck(b), "the pose count"});
  }
  {
    auto b = good;
    b[48] ^= 0x01;  // a letter of the template's path
    cases.push_back({"a flipped bit", b, "check does not match"});
  }
  {
    auto b = good;
    b.push_back(0);
    cases.push_back({"a byte more", b, "bytes after the end"});
  }
  {
    // The last tap one step past the attempt's end.
    auto b = good;
    b[b.size() - 5] += 1;
    cases.push_back({"a tap past the end", withCheck(b), "past the attempt's last step"});
  }
  {
    Replay r = sample();
    r.character = "../secret";
    cases.push_back({"a template outside the assets", encodeReplay(r), "runner's template"});
  }
  for (const Case& c : cases) {
    try {
      decodeReplay(c.bytes);
      ADD_FAILURE() << c.what << ": read";
    } catch (const ReplayError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
}


// Whatever lies at a replay's path, reading it says what it is, at once.
TEST(ReplayFile, ReadingSaysWhatThePathReallyIs) {
  test::TempDir dir("replay-kinds");
  ::chmod(dir.path().c_str(), 0755);
  const fs::path good = dir.path() / "good.tap";
  writeReplayFile(good, sample());
  fs::create_directory(dir.path() / "folder.tap");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.tap").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero.tap");
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling.tap");
  fs::copy_file(good, dir.path() / "locked.tap");
  ::chmod((dir.path() / "locked.tap").c_str(), 0);
  struct Case {
    const char* name;
    const char* says;
    bool asNobody = false;
  } cases[] = {
      {"folder.tap", ": a folder, not a replay file"},
      {"fifo.tap", ": a FIFO, not a replay file"},
      {"zero.tap", ": a symbolic link to a device, not a replay file"},
      {"dangling.tap", ": a symbolic link to nothing, not a replay file"},
      {"missing.tap", ": no such replay file"},
      {"locked.tap", ": cannot be opened: Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / c.name;
    const std::string said = test::inChild(
        [&] {
          try {
            readReplayFile(file);
            return std::string("read");
          } catch (const ReplayError& e) {
            return std::string(e.what());
          }
        },
        {.asNobody = c.asNobody});
    EXPECT_EQ(said, file.string() + c.says);
  }
}

// Links, FIFOs and leftovers planted where a replay is written: nothing
// outside is written, nothing waits, the kept file is a plain file, and
// what cannot be replaced is refused by name and left as it is.
TEST(ReplayFile, WritingFollowsNoLinkAndWaitsOnNoFifo) {
  enum class Plant { Fifo, LinkOut, Leftover, Folder };
  struct Case {
    const char* what;
    bool atTemp;  // planted at Level1.tap.tmp, else at Level1.tap
    Plant plant;
    const char* refused;  // empty: written
  } cases[] = {
      {"a FIFO at the temporary name", true, Plant::Fifo, ""},
      {"a link out at the temporary name", true, Plant::LinkOut, ""},
      {"a leftover of a killed run", true, Plant::Leftover, ""},
      {"a folder at the temporary name", true, Plant::Folder, "Level1.tap.tmp is a folder"},
      {"a FIFO at the file's name", false, Plant::Fifo, "Level1.tap is a FIFO, not a file; left as it is"},
      {"a link out at the file's name", false, Plant::LinkOut, ""},
      {"a folder at the file's name", false, Plant::Folder, "Level1.tap is a folder, not a file; left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir("replay-plant");
    const fs::path file = dir.path() / "replays" / "Level1.tap";
    const fs::path temp = file.string() + ".tmp";
    const fs::path outside = dir.path() / "outside.txt";
    dir.write("outside.txt", "not yours");
    dir.write("replays/Level1.tap.tmp", "half a replay");
    fs::remove(temp);
    const fs::path at = c.atTemp ? temp : file;
    switch (c.plant) {
      case Plant::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
      case Plant::LinkOut: fs::create_symlink(outside, at); break;
      case Plant::Leftover: dir.write("replays/Level1.tap.tmp", "half a replay"); break;
      case Plant::Folder: fs::create_directory(at); break;
    }
    const std::string said = test::inChild([&] {
      try {
        writeReplayFile(file, sample());
        return std::string("written");
      } catch (const ReplayError& e) {
        return std::string(e.what());
      }
    });
    std::ifstream in(outside);
    const std::string kept(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(kept.substr(0, 32), "not yours") << "the outside file now holds " << kept.size() << " bytes";
    if (*c.refused) {
      EXPECT_NE(said.find(c.refused), std::string::npos) << said;
      EXPECT_TRUE(c.plant == Plant::Fifo ? fs::is_fifo(fs::symlink_status(at)) : fs::is_directory(at));
      continue;
    }
    ASSERT_EQ(said, "written");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(readReplayFile(file), sample());
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
  }
}

}  // namespace
}  // namespace tapway
