// A player can lose power or have the game killed at any instant. A child
// process saves ever larger values and reports each one only after save()
// returned; the parent kills it with SIGKILL at a random moment and checks the
// file is intact and holds at least the last reported value.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "base/Log.h"
#include "engine/store/Store.h"

namespace {
namespace fs = std::filesystem;
using eng::Store;

std::string padFor(std::int32_t v) { return std::string(1500, 'p') + std::to_string(v); }

[[noreturn]] void saveForever(const fs::path& dir, int reportFd) {
  alarm(10);  // never outlive a parent that failed to kill us
  Store s(dir);
  if (!s.persistent()) _exit(2);
  std::int32_t v = s.getInt("Counter");
  for (;;) {
    ++v;
    // Three keys in one save: they must never be seen out of step.
    s.setInt("Counter", v);
    s.setInt("Shadow", v);
    s.setString("Pad", padFor(v));
    if (!s.save()) _exit(3);
    if (write(reportFd, &v, sizeof v) != sizeof v) _exit(4);
  }
}

std::string queryText(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string out = "<none>";
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    auto* t = sqlite3_column_text(stmt, 0);
    out = t ? reinterpret_cast<const char*>(t) : "<null>";
  }
  sqlite3_finalize(stmt);
  return out;
}

TEST(StoreKillTest, KilledWhileSavingLosesNoReportedValueAndNeverCorrupts) {
  std::string pattern = (fs::temp_directory_path() / "tapway-kill-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const fs::path dir = root / "tapway";

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // From "still opening the file" to "a few hundred saves in".
  std::uniform_int_distribution<int> delayMs(1, 120);

  std::int32_t lastReported = 0;
  int reportedTotal = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      saveForever(dir, fds[1]);
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own with status " << status;

    std::int32_t v = 0;
    while (read(fds[0], &v, sizeof v) == sizeof v) {
      EXPECT_GT(v, lastReported);
      lastReported = v;
      ++reportedTotal;
    }
    close(fds[0]);

    // Killed before it made its folder (a loaded machine can start the child
    // late): nothing was saved, so there is nothing to check this round.
    if (lastReported == 0 && !fs::exists(dir / Store::kFileName)) continue;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / Store::kFileName).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
    const std::string counter = queryText(db, "SELECT value FROM prefs WHERE key = 'Counter'");
    const std::string shadow = queryText(db, "SELECT value FROM prefs WHERE key = 'Shadow'");
    const std::string pad = queryText(db, "SELECT value FROM prefs WHERE key = 'Pad'");
    sqlite3_close(db);
    if (lastReported > 0) {
      ASSERT_NE(counter, "<none>");
      EXPECT_GE(std::stol(counter), lastReported);
    }
    EXPECT_EQ(counter, shadow);
    if (counter != "<none>") {
      EXPECT_EQ(pad, padFor(std::stoi(counter)));
    }

    // The game's own open must find nothing wrong either.
    int problems = 0;
    base::log::setSink([&](base::LogLevel, std::string_view) { ++problems; });
    {
      Store s(dir);
      EXPECT_TRUE(s.persistent());
      EXPECT_GE(s.getInt("Counter"), lastReported);
    }
    base::log::setSink({});
    EXPECT_EQ(problems, 0);
  }
  EXPECT_GT(reportedTotal, 0) << "no save finished in any round";
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
