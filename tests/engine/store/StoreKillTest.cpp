// A player can lose power or have the game killed at any instant. A child
// process saves ever larger values and reports each one only after save()
// returned; the parent kills it with SIGKILL at a random moment and checks the
// file is intact and holds at least the last reported value.
//
// And over a long run of play: children play the game itself on data
// folders kept from one run to the next (the bot with slips that kill the
// runner, the play button and the level entries, play again, the way back
// to the map, snails bought and spent, replays) and are killed at random
// frames, just after a finish, or quit on their own; whatever the sequence,
// the saved progress credits only what was played.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/autoplay/Autoplayer.h"
#include "base/Log.h"
#include "characters/Shop.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "core/Statistics.h"
#include "engine/store/Store.h"
#include "replay/ReplayPlayer.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "levels/LevelRange.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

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
    // Three keys and a record in one save: they must never be seen out of
    // step.
    s.setInt("Counter", v);
    s.setInt("Shadow", v);
    s.setString("Pad", padFor(v));
    s.setRecord("Shadow", std::to_string(v));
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
    const std::string record = queryText(db, "SELECT text FROM records WHERE name = 'Shadow'");
    sqlite3_close(db);
    if (lastReported > 0) {
      ASSERT_NE(counter, "<none>");
      EXPECT_GE(std::stol(counter), lastReported);
    }
    EXPECT_EQ(counter, shadow);
    EXPECT_EQ(record, counter) << "the record and the keys parted";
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

// --- The long run. ---

namespace keys = tapway::keys;
namespace names = tapway::names;
using tapway::LevelManager;
using tapway::PlayerController;

// What a playing child tells the parent, one record at a time, each before
// the frame it is about.
struct Event {
  enum Kind : std::int32_t { Frame, Swept, Finished, Buy } kind;
  // The frame; the level whose finish is near with every diamond taken; the
  // frame a finish was met in; the bank before a purchase.
  std::int32_t value;
};

void tell(int fd, Event::Kind kind, std::int32_t value) {
  const Event e{kind, value};
  if (write(fd, &e, sizeof e) != sizeof e) _exit(4);
}

// Within this distance (world units) of a finish the runner reaches it: at
// its fastest it runs 0.07 a frame, so this is said many frames before.
constexpr float kNearFinish = 2.0f;

// The level whose finish the runner is about to reach having taken every
// diamond the built level holds (what the game sees, not what it counts);
// 0 when none.
int sweptFinishAhead(eng::Engine& e) {
  const PlayerController* runner = PlayerController::_instance.get();
  if (!runner) return 0;
  const eng::Vec3 at = runner->object().position();
  for (eng::Object* root : e.scene().findAllWithTag(names::kTagLevel)) {
    const std::optional<int> level = tapway::LevelRange::of(e, *root);
    const eng::Object* diamonds = root->findChild(names::kChildDiamond);
    if (!level || !diamonds) continue;
    bool all = true;
    for (const eng::Object* d : diamonds->children()) all = all && !d->activeSelf();
    if (!all) continue;
    for (const eng::Object* group : root->children())
      for (const eng::Object* piece : group->children()) {
        if (piece->name() != names::kObjFinish) continue;
        const eng::Vec3 f = piece->position();
        if ((f.x - at.x) * (f.x - at.x) + (f.y - at.y) * (f.y - at.y) < kNearFinish * kNearFinish) return *level;
      }
  }
  return 0;
}

// Plays on `dir` as a player might, for `frames` frames, then quits (what
// is unsaved is written as the game ends). `slip` is the chance that the
// bot misses a tap it means to make.
[[noreturn]] void playOn(const fs::path& dir, unsigned seed, int frames, double slip, int fd) {
  alarm(120);  // never outlive a parent that failed to kill us
  base::log::setSink([](base::LogLevel, std::string_view) {});
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> chance(0, 1);
  auto e = tapway::test::gameSceneOn(dir, [](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  LevelManager& levels = *LevelManager::_instance;
  tapway::UIManager& ui = *tapway::UIManager::_instance;
  tapway::Autoplayer bot;
  int lastSwept = 0;
  int idle = 0;  // frames the screen has been as it is
  for (int frame = 0; frame < frames; ++frame) {
    tell(fd, Event::Frame, frame);
    const int swept = sweptFinishAhead(*e);
    if (swept != 0 && swept != lastSwept) tell(fd, Event::Swept, swept);
    lastSwept = swept;
    eng::Store& store = e->store();
    const bool replaying = tapway::ReplayPlayer::_instance->playing();
    // A player looks at a screen a while (past the panels' own waits) before
    // pressing on.
    if (PlayerController::_instance || replaying || ++idle < 70) {
      if (PlayerController::_instance) idle = 0;
    } else if (levels.LevelComplete->activeSelf()) {
      levels.LevelCompelte();
      idle = 0;
    } else if (ui.GameOverShownPanel->activeSelf()) {
      const double c = chance(rng);
      if (c < 0.45) {
        ui.PlayerAgain();
      } else if (c < 0.65) {
        levels.LoadMapLevel();
      } else if (c < 0.75) {
        ui.GetSnail();
      } else if (c < 0.85) {
        tell(fd, Event::Buy, store.getInt(keys::DiamondTotal));
        tapway::Shop::_instance->MinusDiamond();
      } else {
        tapway::ReplayPlayer::_instance->ReplayLastAttempt();
      }
      idle = 0;
    } else if (levels.Canvas2->activeSelf()) {
      // Mostly the play button, as a player back in the game presses it.
      if (chance(rng) < 0.75) {
        levels.SelectlevelMax();
      } else {
        const int reached = tapway::LevelRange::clampNumber(*e, store.getInt(keys::ValueMaxLevel));
        levels.Selectlevel(std::uniform_int_distribution<int>(1, reached)(rng));
      }
      idle = 0;
    }
    if (bot.shouldTap(*e) && chance(rng) >= slip) e->input().tap();
    const PlayerController* before = PlayerController::_instance.get();
    const int finishes = before ? before->finishedLevels() : 0;
    e->frame(1.0 / 60);
    if (before && PlayerController::_instance.get() == before && before->finishedLevels() != finishes)
      tell(fd, Event::Finished, frame);
  }
  e.reset();
  _exit(0);
}

struct Folder {
  fs::path dir;
  std::set<int> swept;  // levels whose finish was reached with every diamond, in any run
  int buys = 0;         // presses of the shop's diamond offer
  int firstRun = 0;     // frames of the first run: enough to finish its first level
  std::map<int, tapway::LevelStats> stats;  // what the last round left on disk, by level
};

// The saved progress of `folder` credits nothing that was not played.
void expectOnlyWhatWasPlayed(const Folder& folder) {
  base::log::setSink([](base::LogLevel, std::string_view) {});
  eng::Store store(folder.dir);
  base::log::setSink({});
  std::int64_t banked = 0;
  const std::string all = "ItemsLevel", best = "ItemsCountLevel";
  for (const auto& [key, value] : store.entries()) {
    for (const std::string& prefix : {best, all}) {
      if (!key.starts_with(prefix) || (prefix == all && key.starts_with(best))) continue;
      const int n = std::stoi(key.substr(prefix.size()));
      EXPECT_TRUE(n >= 1 && n <= 145) << key << ": no such level";
      if (prefix == best) banked += std::get<std::int32_t>(value);
      if (prefix == all && std::get<std::string>(value) == "True") {
        EXPECT_TRUE(folder.swept.count(n)) << key << "=True, but level " << n << " was never finished clean";
      }
    }
  }
  EXPECT_LE(store.getInt(keys::ValueMaxLevel), 145);
  // What the bank holds: every level's best, less 200 a purchase.
  const std::int64_t spent = banked - store.getInt(keys::DiamondTotal);
  EXPECT_TRUE(spent >= 0 && spent % 200 == 0 && spent / 200 <= folder.buys)
      << "DiamondTotal " << store.getInt(keys::DiamondTotal) << " against bests summing to " << banked << " and "
      << folder.buys << " presses of the offer";
}

// The statistics on disk never run ahead of the progress beside them (an
// attempt only at a level reached, a finish only of a level banked) and
// never lose what an earlier round left.
void expectStatisticsBehindProgress(Folder& folder) {
  base::log::setSink([](base::LogLevel, std::string_view) {});
  eng::Store store(folder.dir);
  base::log::setSink({});
  const int reached = store.getInt(keys::ValueMaxLevel);
  std::map<int, tapway::LevelStats> now;
  for (const auto& [name, text] : store.records()) {
    SCOPED_TRACE(name + ": " + text);
    ASSERT_TRUE(name.starts_with("Level"));
    const int n = std::stoi(name.substr(5));
    ASSERT_TRUE(n >= 1 && n <= reached) << "statistics of a level not reached (highest " << reached << ")";
    const tapway::LevelStats st = tapway::Statistics::read(store, n);
    EXPECT_LE(st.deaths, st.attempts);
    EXPECT_LE(st.finishes, st.attempts);
    EXPECT_EQ(st.finishes > 0, st.bestSteps > 0);
    if (st.finishes > 0) {
      ASSERT_TRUE(store.hasKey(keys::ItemsCountLevel(n))) << "a finish kept, but the level not banked";
      EXPECT_LE(st.bestDiamonds, store.getInt(keys::ItemsCountLevel(n)));
    }
    if (auto was = folder.stats.find(n); was != folder.stats.end()) {
      const tapway::LevelStats& w = was->second;
      EXPECT_TRUE(st.attempts >= w.attempts && st.deaths >= w.deaths && st.finishes >= w.finishes &&
                  st.steps >= w.steps && st.bestDiamonds >= w.bestDiamonds &&
                  (w.bestSteps == 0 || (st.bestSteps > 0 && st.bestSteps <= w.bestSteps)))
          << "lost what the last round saved: " << tapway::Statistics::encode(w);
    }
    now[n] = st;
  }
  for (const auto& [n, w] : folder.stats) EXPECT_TRUE(now.count(n)) << "level " << n << "'s statistics are gone";
  folder.stats = std::move(now);
}

TEST(StoreKillTest, ALongRunOfPlayKillsAndQuitsCreditsOnlyWhatWasPlayed) {
  std::string pattern = (fs::temp_directory_path() / "tapway-play-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);

  // A new player, and one far on (in the mixed levels, whose first ones
  // are short).
  std::vector<Folder> folders{{root / "new", {}, 0, 3000, {}}, {root / "later", {}, 0, 2000, {}}};
  {
    eng::Store later(folders[1].dir);
    later.setInt(keys::ValueMaxLevel, 71);
    later.setInt(keys::ValuePlayLevel, 70);
    ASSERT_TRUE(later.save());
  }
  int credited = 0;
  for (Folder& folder : folders) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(folder.dir.filename().string() + " round " + std::to_string(round));
      // The first run quits on its own, without a slip (so that a level is
      // finished at all);
      // later ones quit too, or are killed at a random frame, or a few frames
      // after a finish (between its save and the next level's start).
      const int frames = round == 0 ? folder.firstRun : std::uniform_int_distribution<int>(600, 1800)(rng);
      const int mode = round == 0 ? 0 : std::uniform_int_distribution<int>(0, 3)(rng);
      const int killFrame = std::uniform_int_distribution<int>(30, frames)(rng);
      const int killAfterFinish = std::uniform_int_distribution<int>(0, 30)(rng);
      const double slip =
          round == 0 ? 0 : std::array<double, 3>{0, 0.01, 0.05}[std::uniform_int_distribution<int>(0, 2)(rng)];
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(fds[0]);
        playOn(folder.dir, rng(), frames, slip, fds[1]);
      }
      close(fds[1]);
      bool killed = false;
      int lastFrame = -1, finishedAt = -1;
      Event ev{};
      while (read(fds[0], &ev, sizeof ev) == sizeof ev) {
        if (ev.kind == Event::Frame) lastFrame = ev.value;
        if (ev.kind == Event::Swept) folder.swept.insert(ev.value);
        if (ev.kind == Event::Finished && finishedAt < 0) finishedAt = ev.value;
        if (ev.kind == Event::Buy) ++folder.buys;
        const bool due = (mode == 1 && lastFrame >= killFrame) ||
                         (mode >= 2 && finishedAt >= 0 && lastFrame >= finishedAt + killAfterFinish);
        if (due && !killed) killed = kill(child, SIGKILL) == 0;
      }
      close(fds[0]);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (killed)
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      else
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the run ended with status " << status << " after frame " << lastFrame;
      expectOnlyWhatWasPlayed(folder);
      expectStatisticsBehindProgress(folder);
    }
    eng::Store store(folder.dir);
    for (const auto& [key, value] : store.entries())
      if (key.starts_with("ItemsLevel") && std::get<std::string>(value) == "True") ++credited;
  }
  EXPECT_GT(credited, 0) << "no level was finished with every diamond in any run";
  int finishesKept = 0;
  for (const Folder& folder : folders)
    for (const auto& [n, st] : folder.stats) finishesKept += st.finishes;
  EXPECT_GT(finishesKept, 0) << "no finish was kept in the statistics of any run";
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
