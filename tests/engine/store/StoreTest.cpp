#include "engine/store/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/Log.h"
#include "support/ChildCall.h"

namespace {
namespace fs = std::filesystem;
using base::LogLevel;
using eng::Store;
using eng::StoreValue;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tapway-store-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class LogLines {
 public:
  LogLines() {
    base::log::setSink([this](base::LogLevel level, std::string_view line) { lines_.emplace_back(level, line); });
  }
  ~LogLines() { base::log::setSink({}); }
  // Lines of `level` that contain every one of `parts`.
  int count(base::LogLevel level, std::initializer_list<std::string> parts = {}) const {
    int n = 0;
    for (const auto& [l, text] : lines_) {
      bool all = l == level;
      for (const auto& p : parts) all = all && text.find(p) != std::string::npos;
      n += all;
    }
    return n;
  }
  std::size_t size() const { return lines_.size(); }
  std::string dump() const {
    std::string out;
    for (const auto& [l, text] : lines_) out += text + "\n";
    return out;
  }

 private:
  std::vector<std::pair<base::LogLevel, std::string>> lines_;
};

// The database opened directly, to see what is really on disk.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
  }
  ~RawDb() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
    sqlite3_free(err);
  }
  std::string text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out = "<no row>";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      auto* t = sqlite3_column_text(stmt, 0);
      out = t ? reinterpret_cast<const char*>(t) : "<null>";
    }
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class StoreTest : public ::testing::Test {
 protected:
  fs::path folder() const { return tmp.path() / "tapway"; }
  fs::path dbFile() const { return folder() / Store::kFileName; }

  TempFolder tmp;
  LogLines log;
};

TEST_F(StoreTest, EveryTypeSurvivesReopeningAndEntriesAreSortedByKey) {
  const std::string withNul("a\0b", 3);
  {
    Store s(folder());
    ASSERT_TRUE(s.persistent()) << log.dump();
    EXPECT_EQ(s.file(), dbFile());
    s.setInt("ItemsLevel120", std::numeric_limits<std::int32_t>::max());
    s.setInt("ItemsLevel2", std::numeric_limits<std::int32_t>::min());
    s.setString("ItemsLevel12", "True");
    s.setFloat("Two", 2.0f);  // must come back a float, not the integer 2
    s.setFloat("Tenth", 0.1f);
    s.setFloat("NegZero", -0.0f);
    s.setString("Quote", "it's \"x\"'); DROP TABLE prefs;--");
    s.setString("Empty", "");
    s.setString("Nul", withNul);
    s.setString("Wide", "\xC3\xA9t\xC3\xA9");
    // Reads come from memory straight away, before any save.
    EXPECT_EQ(s.getString("ItemsLevel12"), "True");
    EXPECT_TRUE(s.save()) << log.dump();
  }
  Store r(folder());
  const std::vector<std::pair<std::string, StoreValue>> expected = {
      {"Empty", std::string()},
      {"ItemsLevel12", std::string("True")},
      {"ItemsLevel120", std::numeric_limits<std::int32_t>::max()},
      {"ItemsLevel2", std::numeric_limits<std::int32_t>::min()},
      {"NegZero", -0.0f},
      {"Nul", withNul},
      {"Quote", std::string("it's \"x\"'); DROP TABLE prefs;--")},
      {"Tenth", 0.1f},
      {"Two", 2.0f},
      {"Wide", std::string("\xC3\xA9t\xC3\xA9")},
  };
  EXPECT_EQ(r.entries(), expected);
  EXPECT_TRUE(std::signbit(r.getFloat("NegZero", 1.0f)));
  EXPECT_EQ(r.getInt("Two", -1), -1);
  EXPECT_EQ(r.pendingChanges(), 0u);
  EXPECT_EQ(log.size(), 0u) << log.dump();
}

TEST_F(StoreTest, ValueSavedByAnotherProcessIsReadAfterItExits) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Store s(folder());
    s.setInt("DiamondTotal", 123);
    bool ok = s.save();
    // Leave without running the destructor: save() alone must have written it.
    _exit(ok && s.persistent() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Store(folder()).getInt("DiamondTotal"), 123);
}

TEST_F(StoreTest, DestructorWritesValuesSetWithoutSave) {
  {
    Store s(folder());
    s.setInt("Snail", 4);
    s.setFloat("Volum", 0.0f);
    EXPECT_EQ(s.pendingChanges(), 2u);
  }
  Store r(folder());
  EXPECT_EQ(r.getInt("Snail"), 4);
  EXPECT_EQ(r.getFloat("Volum", 1.0f), 0.0f);
}

TEST_F(StoreTest, GetOfAnotherTypeOrMissingKeyGivesTheDefault) {
  Store s(folder());
  s.setInt("I", 5);
  s.setFloat("F", 2.5f);
  s.setString("S", "5");
  // A key may change type; the old type is then gone.
  s.setInt("Changed", 1);
  s.setString("Changed", "now text");
  ASSERT_TRUE(s.save());
  Store r(folder());
  struct Case {
    const char* key;
    bool has;
    std::int32_t asInt;
    float asFloat;
    std::string asString;
  };
  const Case cases[] = {
      {"I", true, 5, -1.0f, "def"},         {"F", true, -1, 2.5f, "def"},
      {"S", true, -1, -1.0f, "5"},          {"Changed", true, -1, -1.0f, "now text"},
      {"Missing", false, -1, -1.0f, "def"},
  };
  for (const Store* store : {&s, &r}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + (store == &s ? " in memory" : " after reopening"));
      EXPECT_EQ(store->hasKey(c.key), c.has);
      EXPECT_EQ(store->getInt(c.key, -1), c.asInt);
      EXPECT_EQ(store->getFloat(c.key, -1.0f), c.asFloat);
      EXPECT_EQ(store->getString(c.key, "def"), c.asString);
    }
  }
  EXPECT_EQ(r.getInt("Missing"), 0);
  EXPECT_EQ(r.getFloat("Missing"), 0.0f);
  EXPECT_EQ(r.getString("Missing"), "");
}

TEST_F(StoreTest, RefusedWritesChangeNothing) {
  Store s(folder());
  EXPECT_FALSE(s.setInt("", 1));
  EXPECT_FALSE(s.setFloat("Volum", std::nanf("")));
  EXPECT_FALSE(s.hasKey(""));
  EXPECT_FALSE(s.hasKey("Volum"));
  EXPECT_EQ(s.pendingChanges(), 0u);
  EXPECT_EQ(log.count(base::LogLevel::Error), 2) << log.dump();
}

TEST_F(StoreTest, SaveWritesOnlyTheValuesChangedSinceTheLastSave) {
  Store s(folder());
  s.setInt("A", 1);
  s.setInt("B", 2);
  s.setString("C", "c");
  ASSERT_TRUE(s.save());

  // Change rows behind the store's back; a save that rewrote every value
  // would put them back.
  RawDb raw(dbFile());
  raw.exec("UPDATE prefs SET value = 99 WHERE key = 'A'");
  raw.exec("UPDATE prefs SET value = 'outside' WHERE key = 'C'");

  s.setInt("B", 3);
  s.setInt("A", 1);  // the value it already holds: not a change
  EXPECT_EQ(s.pendingChanges(), 1u);
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.pendingChanges(), 0u);
  EXPECT_TRUE(s.save());  // nothing pending

  EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'A'"), "99");
  EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'B'"), "3");
  EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'C'"), "outside");
  EXPECT_EQ(raw.text("SELECT typeof(value) FROM prefs WHERE key = 'B'"), "integer");
}

TEST_F(StoreTest, FailedSaveIsLoggedAndKeepsChangesForTheNextSave) {
  Store s(folder());
  s.setInt("A", 1);
  s.setString("B", "two");
  RawDb raw(dbFile());
  raw.exec("BEGIN IMMEDIATE");  // another writer holds the lock
  EXPECT_FALSE(s.save());
  EXPECT_EQ(log.count(base::LogLevel::Error, {dbFile().string()}), 1) << log.dump();
  EXPECT_EQ(s.pendingChanges(), 2u);
  raw.exec("COMMIT");

  EXPECT_TRUE(s.save()) << log.dump();
  EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'A'"), "1");
  EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'B'"), "two");
}

// Records sit in a table of their own: never among the keys, and saved by
// the same transaction as them, so a save that fails on either keeps
// neither.
TEST_F(StoreTest, RecordsAreKeptApartFromTheKeysAndSavedWithThemOrNotAtAll) {
  {
    Store s(folder());
    s.setInt("A", 1);
    s.setRecord("Level2", "two");
    s.setRecord("Level10", "ten");
    EXPECT_FALSE(s.setRecord("", "x"));
    EXPECT_EQ(s.pendingChanges(), 3u);
    ASSERT_TRUE(s.save());
    s.setRecord("Level2", "two");  // what it holds: not a change
    EXPECT_EQ(s.pendingChanges(), 0u);
  }
  {
    Store s(folder());
    EXPECT_EQ(s.entries(), (std::vector<std::pair<std::string, StoreValue>>{{"A", 1}}));
    EXPECT_EQ(s.records(), (std::vector<std::pair<std::string, std::string>>{{"Level10", "ten"}, {"Level2", "two"}}));
    ASSERT_NE(s.record("Level2"), nullptr);
    EXPECT_EQ(*s.record("Level2"), "two");
    EXPECT_EQ(s.record("Level3"), nullptr);

    // The records' rows refuse the write, after the keys' rows went in.
    RawDb raw(dbFile());
    raw.exec("CREATE TRIGGER refuse BEFORE UPDATE ON records BEGIN SELECT RAISE(ABORT, 'refused'); END");
    s.setInt("A", 2);
    s.setRecord("Level2", "three");
    EXPECT_FALSE(s.save());
    EXPECT_EQ(log.count(base::LogLevel::Error, {"record \"Level2\""}), 1) << log.dump();
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'A'"), "1") << "the keys went ahead of the records";
    EXPECT_EQ(s.pendingChanges(), 2u);
    raw.exec("DROP TRIGGER refuse");
    ASSERT_TRUE(s.save()) << log.dump();
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'A'"), "2");
    EXPECT_EQ(raw.text("SELECT text FROM records WHERE name = 'Level2'"), "three");
  }
}

// A file from before there were records gets their table; one whose table
// is not ours (edited by hand) keeps its progress and loses only records.
TEST_F(StoreTest, ARecordsTableMissingOrOfAnotherShapeNeverCostsTheProgress) {
  {
    Store s(folder());
    s.setInt("ValueMaxLevel", 7);
    ASSERT_TRUE(s.save());
  }
  RawDb(dbFile()).exec("DROP TABLE records");
  {
    Store s(folder());
    EXPECT_EQ(s.getInt("ValueMaxLevel"), 7);
    s.setRecord("Level1", "one");
    ASSERT_TRUE(s.save());
  }
  EXPECT_EQ(RawDb(dbFile()).text("SELECT text FROM records WHERE name = 'Level1'"), "one");

  {
    RawDb raw(dbFile());
    raw.exec("DROP TABLE records");
    raw.exec("CREATE TABLE records (what INTEGER, why BLOB)");
    raw.exec("INSERT INTO records VALUES (1, 'kept')");
  }
  {
    Store s(folder());
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.getInt("ValueMaxLevel"), 7);
    EXPECT_EQ(log.count(base::LogLevel::Error, {"records table", "wrong columns"}), 1) << log.dump();
    EXPECT_TRUE(s.records().empty());
    s.setInt("ValueMaxLevel", 8);
    s.setRecord("Level1", "lost");
    EXPECT_TRUE(s.save()) << log.dump();
    EXPECT_EQ(s.pendingChanges(), 0u);
  }
  EXPECT_TRUE(namesIn(folder(), "progress.db.corrupt").empty());
  RawDb raw(dbFile());
  EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'ValueMaxLevel'"), "8");
  EXPECT_EQ(raw.text("SELECT why FROM records"), "kept");
}

// The browser build copies the file out after each save: the hook must run
// exactly when a save put something new on disk, and never for one that
// failed (the copy would hold the old rows and look saved).
TEST_F(StoreTest, SavedHookRunsOnlyWhenASaveReachesTheFile) {
  int saved = 0;
  Store s(folder());
  s.setOnSaved([&] { ++saved; });
  EXPECT_TRUE(s.save());  // nothing pending
  EXPECT_EQ(saved, 0);
  s.setInt("A", 1);
  ASSERT_TRUE(s.save());
  EXPECT_EQ(saved, 1);

  RawDb raw(dbFile());
  raw.exec("BEGIN IMMEDIATE");  // another writer holds the lock
  s.setInt("A", 2);
  EXPECT_FALSE(s.save());
  EXPECT_EQ(saved, 1);
  raw.exec("COMMIT");
  ASSERT_TRUE(s.save());
  EXPECT_EQ(saved, 2);

  int inMemory = 0;
  Store memory;
  memory.setOnSaved([&] { ++inMemory; });
  memory.setInt("A", 1);
  EXPECT_TRUE(memory.save());
  EXPECT_EQ(inMemory, 0);
}

TEST_F(StoreTest, FoldersAndFilesAreOwnerOnlyWhateverTheUmask) {
  mode_t old = umask(0);
  const fs::path deep = tmp.path() / "a" / "b" / "tapway";
  {
    Store s(deep);
    ASSERT_TRUE(s.persistent()) << log.dump();
    s.setInt("Snail", 2);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(modeOf(tmp.path() / "a"), 0700u);
    EXPECT_EQ(modeOf(tmp.path() / "a" / "b"), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);
    EXPECT_EQ(modeOf(deep / "progress.db"), 0600u);
    EXPECT_EQ(modeOf(deep / "progress.db-wal"), 0600u);
    EXPECT_EQ(modeOf(deep / "progress.db-shm"), 0600u);
  }
  // A file someone opened up is made owner-only again.
  ::chmod((deep / "progress.db").c_str(), 0644);
  Store r(deep);
  EXPECT_EQ(modeOf(deep / "progress.db"), 0600u);
  EXPECT_EQ(r.getInt("Snail"), 2);
  umask(old);
}

TEST_F(StoreTest, UnreadableFileIsMovedAsideAndPlayStartsFresh) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& db)> make;
    // Parts that must be moved beside progress.db.corrupt-<stamp>; SQLite may
    // leave a -wal/-shm of its own next to a database file, which go too.
    std::vector<std::string> mustMove;
  };
  std::string garbage(8192, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);

  const Case cases[] = {
      {"garbage bytes with a -wal beside",
       [&](const fs::path& db) {
         writeFile(db, garbage);
         writeFile(db.string() + "-wal", garbage.substr(0, 100));
       },
       {"", "-wal"}},
      {"prefs table of the wrong shape",
       [](const fs::path& db) {
         RawDb raw(db);
         raw.exec("CREATE TABLE prefs (name TEXT, amount INTEGER); INSERT INTO prefs VALUES ('Snail', 3)");
       },
       {""}},
      {"another program's database",
       [](const fs::path& db) {
         RawDb raw(db);
         raw.exec("CREATE TABLE scores (who TEXT, points INTEGER); INSERT INTO scores VALUES ('x', 3)");
       },
       {""}},
      {"a symbolic link to a file elsewhere",
       [](const fs::path& db) {
         writeFile(db.parent_path().parent_path() / "elsewhere", "someone else's file");
         fs::create_symlink("../elsewhere", db);
       },
       {""}},
      {"a named pipe", [](const fs::path& db) { ::mkfifo(db.c_str(), 0600); }, {""}},
      {"damaged table page",
       [](const fs::path& db) {
         {
           Store s(db.parent_path());
           for (int i = 0; i < 300; ++i) s.setString("Key" + std::to_string(i), std::string(100, 'v'));
         }
         // Page 2 is the root of the prefs table; wipe it.
         std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(4096);
         f << std::string(4096, '\xFF');
       },
       {""}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder local;
    const fs::path dir = local.path() / "tapway";
    const fs::path db = dir / Store::kFileName;
    fs::create_directories(dir);
    c.make(db);
    const fs::file_type kind = fs::symlink_status(db).type();
    const bool pipe = kind == fs::file_type::fifo;
    const std::string before = pipe ? std::string() : readFile(db);
    LogLines lines;

    {
      Store s(dir);
      EXPECT_TRUE(s.persistent()) << lines.dump();
      EXPECT_TRUE(s.entries().empty());
      EXPECT_EQ(s.getInt("Snail"), 0);
      EXPECT_EQ(lines.count(base::LogLevel::Error, {db.string(), ".corrupt-"}), 1) << lines.dump();

      const auto moved = namesIn(dir, "progress.db.corrupt-");
      ASSERT_FALSE(moved.empty()) << lines.dump();
      const std::string stem = moved.front();
      ASSERT_EQ(stem.size(), std::string("progress.db.corrupt-20261222-183000").size()) << stem;
      for (const auto& suffix : c.mustMove)
        EXPECT_NE(std::find(moved.begin(), moved.end(), stem + suffix), moved.end()) << suffix;
      for (const auto& name : moved)
        EXPECT_TRUE(name == stem || name == stem + "-wal" || name == stem + "-shm") << name;
      // Moved untouched, for whoever wants to look at it.
      if (!pipe) {
        EXPECT_EQ(readFile(dir / stem), before);
      }
      EXPECT_EQ(fs::symlink_status(dir / stem).type(), kind);

      s.setInt("Snail", 2);
      EXPECT_TRUE(s.save());
    }
    // The fresh file is a good one.
    EXPECT_EQ(Store(dir).getInt("Snail"), 2);
    EXPECT_EQ(RawDb(db).text("PRAGMA integrity_check"), "ok");
  }
}

TEST_F(StoreTest, UnusableFolderGivesAnInMemoryStoreAndAWarning) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& tmp)> make;  // returns the folder to use
    bool needsNonRoot;
  };
  const Case cases[] = {
      {"parent is a regular file",
       [](const fs::path& t) {
         writeFile(t / "plain", "not a folder");
         return t / "plain" / "tapway";
       },
       false},
      {"progress.db is a folder",
       [](const fs::path& t) {
         fs::create_directories(t / "tapway" / "progress.db");
         return t / "tapway";
       },
       false},
      // Permission bits do not stop root, so this one only runs for users.
      {"folder without write permission",
       [](const fs::path& t) {
         fs::create_directories(t / "tapway");
         ::chmod((t / "tapway").c_str(), 0500);
         return t / "tapway";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && geteuid() == 0) continue;
    TempFolder local;
    const fs::path dir = c.make(local.path());
    LogLines lines;
    Store s(dir);
    EXPECT_FALSE(s.persistent());
    EXPECT_TRUE(s.file().empty());
    EXPECT_EQ(lines.count(base::LogLevel::Warning, {dir.string(), "in-memory"}), 1) << lines.dump();
    EXPECT_TRUE(s.setInt("Snail", 2));
    EXPECT_EQ(s.getInt("Snail"), 2);
    // Nothing reaches the disk, so no save may say it did (and the warning
    // above is not repeated for it).
    EXPECT_FALSE(s.save());
    EXPECT_EQ(s.pendingChanges(), 1u);
    EXPECT_EQ(lines.size(), 1u) << lines.dump();
    EXPECT_FALSE(fs::is_regular_file(dir / Store::kFileName));
  }
}

// The mode is the last thing done to a file, and only to one that passed
// its checks: a link is never followed to open someone else's file up or
// shut it, and a damaged file is moved aside with the mode it had.
TEST_F(StoreTest, ModeIsSetOnlyOnAFileThatPassedItsChecks) {
  fs::create_directories(folder());
  const fs::path elsewhere = tmp.path() / "elsewhere.db";
  {
    Store other(tmp.path() / "other");  // a real database, so only the link gives it away
    other.setInt("Snail", 9);
  }
  fs::rename(tmp.path() / "other" / Store::kFileName, elsewhere);
  ::chmod(elsewhere.c_str(), 0644);
  fs::create_symlink(elsewhere, dbFile());
  {
    Store s(folder());
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.getInt("Snail"), 0);
  }
  EXPECT_EQ(modeOf(elsewhere), 0644u);
  EXPECT_EQ(Store(tmp.path() / "other").getInt("Snail"), 0);  // nothing followed the link to write there
  RawDb raw(elsewhere);
  EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'Snail'"), "9");

  const fs::path second = tmp.path() / "second";
  fs::create_directories(second);
  writeFile(second / Store::kFileName, "not a database at all, but long enough to have a header of sorts...");
  ::chmod((second / Store::kFileName).c_str(), 0644);
  Store s(second);
  const auto moved = namesIn(second, "progress.db.corrupt-");
  ASSERT_EQ(moved.size(), 1u) << log.dump();
  EXPECT_EQ(modeOf(second / moved.front()), 0644u);
  EXPECT_EQ(modeOf(second / Store::kFileName), 0600u);  // the fresh file
}

// A -wal or -journal beside a good database that SQLite would throw away
// without a word is moved aside with an error line naming it; the saved
// values are still read.
TEST_F(StoreTest, StrayLogsAreMovedAsideWithAMessage) {
  struct Case {
    const char* name;
    const char* suffix;
    std::string bytes;
  } cases[] = {
      {"garbage write-ahead log", "-wal", std::string(5000, 'g')},
      {"write-ahead log too short for its header", "-wal", "short"},
      {"rollback journal beside a WAL database", "-journal", std::string(600, 'j')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder local;
    const fs::path dir = local.path() / "tapway";
    {
      Store s(dir);
      s.setInt("DiamondTotal", 41);
    }
    const fs::path stray = dir / (std::string(Store::kFileName) + c.suffix);
    writeFile(stray, c.bytes);
    LogLines lines;
    Store s(dir);
    EXPECT_TRUE(s.persistent()) << lines.dump();
    EXPECT_EQ(s.getInt("DiamondTotal"), 41);
    const auto moved = namesIn(dir, std::string(Store::kFileName) + c.suffix + ".corrupt-");
    ASSERT_EQ(moved.size(), 1u) << lines.dump();
    EXPECT_EQ(readFile(dir / moved.front()), c.bytes);
    EXPECT_EQ(lines.count(base::LogLevel::Error, {stray.string(), moved.front()}), 1) << lines.dump();
    s.setInt("DiamondTotal", 42);
    EXPECT_TRUE(s.save()) << lines.dump();
  }
}

// A link or a FIFO at a name SQLite opens beside the file is neither
// followed nor waited on: it is moved aside by name, and the progress stays
// writable.
TEST_F(StoreTest, LinksAndFifosBesideTheFileAreMovedAsideNotFollowed) {
  for (const char* suffix : {"-wal", "-journal", "-shm"}) {
    for (const bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(suffix) + (fifo ? " FIFO" : " link"));
      TempFolder local;
      const fs::path dir = local.path() / "tapway";
      {
        Store s(dir);
        s.setInt("DiamondTotal", 41);
      }
      const fs::path outside = local.path() / "outside";
      writeFile(outside, "not yours");
      const fs::path planted = dir / (std::string(Store::kFileName) + suffix);
      if (fifo)
        ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
      else
        fs::create_symlink(outside, planted);
      const std::string report = tapway::test::inChild([&] {
        LogLines lines;
        Store s(dir);
        s.setInt("DiamondTotal", 42);
        std::string failures;
        if (!s.persistent() || !s.save()) failures += "not writable: " + lines.dump();
        if (lines.count(base::LogLevel::Error, {planted.string(), "moved it to"}) != 1)
          failures += "not moved aside by name: " + lines.dump();
        return failures;
      });
      EXPECT_EQ(report, "");
      EXPECT_EQ(readFile(outside), "not yours");
      EXPECT_EQ(Store(dir).getInt("DiamondTotal"), 42);
    }
  }
}

// A kill during the very first save leaves a rollback journal: before its
// commit point (the magic still zeros) or after the first page was written
// (a journal of an empty database). Neither is damage: the next launch is a
// first launch that saves, with no error and nothing moved aside.
TEST_F(StoreTest, JournalOfAFirstSaveCutShortIsNoDamage) {
  auto journal = [](bool synced) {
    std::string j(512, '\0');
    if (synced) j.replace(0, 8, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7");
    j.replace(12, 4, "\xf1\x36\xad\x00");  // checksum seed
    j.replace(20, 8, std::string("\0\0\x02\0\0\0\x10\0", 8));  // sector and page size
    return j;
  };
  struct Case {
    const char* name;
    bool firstPage;  // the database's first page was written (WAL mode, no table)
    bool synced;
  } cases[] = {
      {"killed before the journal was synced", false, false},
      {"killed with the journal synced", false, true},
      {"killed after the first page was written", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder local;
    const fs::path dir = local.path() / "tapway";
    const fs::path db = dir / Store::kFileName;
    fs::create_directories(dir);
    if (c.firstPage) {
      RawDb raw(db);
      raw.exec("PRAGMA journal_mode=WAL");
    } else {
      writeFile(db, "");
    }
    writeFile(db.string() + "-journal", journal(c.synced));
    LogLines lines;
    {
      Store s(dir);
      EXPECT_TRUE(s.persistent()) << lines.dump();
      EXPECT_TRUE(s.entries().empty());
      s.setInt("DiamondTotal", 5);
      EXPECT_TRUE(s.save()) << lines.dump();
    }
    EXPECT_EQ(lines.size(), 0u) << lines.dump();
    EXPECT_EQ(namesIn(dir, std::string(Store::kFileName) + "-journal.corrupt"), std::vector<std::string>{});
    EXPECT_EQ(Store(dir).getInt("DiamondTotal"), 5);
  }
}

// Runs `body` in a child process for which file permissions hold: as root
// (who could write anyway) the child drops to the user nobody, after `tree`
// was handed to it. Returns what the body reported, or why the child failed.
std::string runWithPermissions(const fs::path& tree, const std::function<std::string()>& body) {
  if (geteuid() == 0) {
    for (const auto& e : fs::recursive_directory_iterator(tree)) ::lchown(e.path().c_str(), 65534, 65534);
    ::lchown(tree.c_str(), 65534, 65534);
  }
  return tapway::test::inChild(body, {.asNobody = true});
}

// Saved progress that cannot be written is still played with: it is read,
// one warning says it cannot be saved, changes live in memory, and no save
// claims to have written them. The file is left exactly as it was.
TEST_F(StoreTest, ReadOnlyProgressIsPlayedButNeverReportedSaved) {
  struct Case {
    const char* name;
    bool leaveLog;  // a writer killed after saving left its -wal and -shm
    mode_t folderMode, fileMode;
  } cases[] = {
      {"read-only folder", false, 0500, 0600},
      // (a log that can still be written would take a save: that folder is
      // not read-only for the store)
      {"read-only folder and files, with a killed writer's log", true, 0500, 0400},
      {"read-only file", false, 0700, 0400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder local;
    const fs::path dir = local.path() / "tapway";
    const fs::path db = dir / Store::kFileName;
    if (c.leaveLog) {
      pid_t writer = fork();
      ASSERT_GE(writer, 0);
      if (writer == 0) {
        Store s(dir);
        s.setInt("DiamondTotal", 77);
        s.setString("ItemsLevel3", "True");
        _exit(s.save() ? 0 : 1);  // no destructor: the log stays
      }
      int status = 0;
      waitpid(writer, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      ASSERT_TRUE(fs::exists(dir / "progress.db-wal"));
    } else {
      Store s(dir);
      s.setInt("DiamondTotal", 77);
      s.setString("ItemsLevel3", "True");
    }
    const std::string before = readFile(db);
    for (const char* suffix : {"", "-wal", "-shm"})
      if (fs::exists(db.string() + suffix)) ::chmod((db.string() + suffix).c_str(), c.fileMode);
    ::chmod(dir.c_str(), c.folderMode);

    const std::string report = runWithPermissions(local.path(), [&] {
      std::string failures;
      auto expect = [&](bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
      };
      LogLines lines;
      Store s(dir);
      expect(s.readOnly() && !s.persistent(), "not opened read-only");
      expect(s.getInt("DiamondTotal") == 77 && s.getString("ItemsLevel3") == "True", "saved values not read");
      expect(lines.size() == 1 && lines.count(base::LogLevel::Warning, {db.string(), "cannot be saved"}) == 1,
             "not exactly one warning: " + lines.dump());
      expect(s.setInt("DiamondTotal", 90) && s.getInt("DiamondTotal") == 90, "no play in memory");
      expect(!s.save(), "a save was reported done");
      expect(!s.save() && s.pendingChanges() == 1, "the change was dropped");
      expect(lines.size() == 1, "warned again: " + lines.dump());
      return failures;
    });
    EXPECT_EQ(report, "");
    ::chmod(dir.c_str(), 0700);
    for (const char* suffix : {"", "-wal", "-shm"})
      if (fs::exists(db.string() + suffix)) ::chmod((db.string() + suffix).c_str(), 0600);
    EXPECT_TRUE(readFile(db) == before) << "the file was changed";
    EXPECT_EQ(Store(dir).getInt("DiamondTotal"), 77);
  }
}

// A full disk is a folder that cannot be written: the saved progress is
// played read-only with one warning, not replaced by a first launch. The
// disk is a small tmpfs, full to the last block, mounted in a namespace of
// the child's own, so nothing is left mounted whatever happens.
TEST_F(StoreTest, FullDiskPlaysTheSavedProgressReadOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "a small full file system needs a tmpfs mount, which only root may make";
  const fs::path disk = tmp.path() / "disk";
  const fs::path dir = disk / "tapway";
  fs::create_directories(disk);
  const std::string report = tapway::test::inChild(
      [&] {
        {
          Store s(dir);
          s.setInt("DiamondTotal", 77);
          s.setString("ItemsLevel3", "True");
          if (!s.save()) return std::string("the first save failed");
        }
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) filler.flush();
        std::string failures;
        auto expect = [&](bool ok, const std::string& what) {
          if (!ok) failures += what + "\n";
        };
        LogLines lines;
        Store s(dir);
        expect(s.readOnly() && !s.persistent(), "not opened read-only");
        expect(s.getInt("DiamondTotal") == 77 && s.getString("ItemsLevel3") == "True", "saved values not read");
        expect(lines.size() == 1 && lines.count(base::LogLevel::Warning, {"disk is full", "cannot be saved"}) == 1,
               "not exactly one warning saying the disk is full: " + lines.dump());
        expect(s.setInt("DiamondTotal", 90) && !s.save() && s.pendingChanges() == 1, "a save was reported done");
        expect(lines.size() == 1, "warned again: " + lines.dump());
        return failures;
      },
      {.prepare = [&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
          return std::string("skip: no tmpfs: ") + std::strerror(errno);
        return {};
      }});
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << "cannot make a small file system here (" << report << ")";
  EXPECT_EQ(report, "");
}

}  // namespace
