#pragma once
// The persistent key-value store: everything the game remembers between
// launches. Each key holds one typed value (32-bit integer, 32-bit float or
// string). Reads come from memory; save() writes what changed since the last
// save to an SQLite file in one transaction. Used from the main thread only.
//
// Beside the keys the file holds records: text rows under names of their
// own, in a table of their own ("records"), so that what is kept in them
// never shows among the keys, yet is written in the same transaction as
// them: a save puts both on disk or neither.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

using StoreValue = std::variant<std::int32_t, float, std::string>;

class Store {
 public:
  static constexpr const char* kFileName = "progress.db";

  // Opens (or creates) `folder`/progress.db, making the folder (mode 0700)
  // and the file (mode 0600) as needed. Never fails outright:
  // - a file that is not a database (a symbolic link or another kind of
  //   file included), fails its check or holds a table of the wrong shape is
  //   moved aside untouched to progress.db.corrupt-YYYYMMDD-HHMMSS (with its
  //   -wal/-shm/-journal), an error naming it is logged and the store starts
  //   empty; the mode is set only on a file that passed the checks;
  // - a -wal or -journal beside a good file that cannot belong to it
  //   (garbage, a link) is moved aside the same way, with an error line,
  //   rather than left for SQLite to discard;
  // - a read-only file or folder, or a disk too full for the write-ahead
  //   log's index, is opened read-only: the saved progress is
  //   played with in memory, one warning says it cannot be saved, and every
  //   save() with changes pending returns false;
  // - a folder that cannot be made or read gives an in-memory store and a
  //   logged warning, so the game still runs; save() returns false there too.
  explicit Store(const std::filesystem::path& folder);
  // A store that keeps values for this run only, on purpose (tests, a run
  // without any home folder): save() succeeds at once.
  Store();
  // Writes pending changes (values set without a save) before closing.
  ~Store();

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A get of a missing key, or of a key holding another type, gives `def`.
  std::int32_t getInt(std::string_view key, std::int32_t def = 0) const;
  float getFloat(std::string_view key, float def = 0.0f) const;
  std::string getString(std::string_view key, std::string_view def = {}) const;
  // Whether any value, of any type, is stored under the key.
  bool hasKey(std::string_view key) const;
  // The value under the key, whatever its type; nullptr when missing.
  const StoreValue* value(std::string_view key) const;

  // Sets replace whatever the key held, type included. They return false
  // (and log an error) only for an empty key, which no game key is.
  bool setInt(std::string_view key, std::int32_t value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);

  // Writes every value changed since the last successful save, in one
  // transaction. Returns true once the data is on disk (or, for a store made
  // in memory on purpose, at once). On failure the error is logged, nothing
  // of this save is kept on disk, and the changes stay pending for the next
  // save. A store that cannot write (read-only, or fallen back to memory)
  // returns false while changes are pending, without a further log line.
  bool save();

  // Called after each save that reached the file (the browser build copies
  // the file into the browser's own storage then).
  void setOnSaved(std::function<void()> onSaved) { onSaved_ = std::move(onSaved); }

  // Every key with its value, sorted by key (byte order).
  std::vector<std::pair<std::string, StoreValue>> entries() const;

  // A record's text; nullptr when there is none. Records are never deleted.
  const std::string* record(std::string_view name) const;
  // Sets a record, saved with the keys by the next save(). False (with an
  // error line) only for an empty name.
  bool setRecord(std::string_view name, std::string_view text);
  // Every record, sorted by name.
  std::vector<std::pair<std::string, std::string>> records() const;

  // True when saves reach the disk: false for a store in memory (made so or
  // fallen back) and for a read-only one.
  bool persistent() const { return mode_ == Mode::Writable; }
  // The saved progress was read but cannot be written back.
  bool readOnly() const { return mode_ == Mode::ReadOnly; }
  // The database file; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  // Number of keys and records waiting for the next save.
  std::size_t pendingChanges() const { return dirty_.size() + dirtyRecords_.size(); }

 private:
  enum class OpenResult { Ok, Corrupt, Unusable };
  enum class Mode {
    Memory,    // made in memory on purpose
    Writable,  // the file, read and written
    ReadOnly,  // the file, read only
    Unsaved,   // meant to be on disk, but nothing there can be used
  };

  struct Opening;

  bool set(std::string_view key, StoreValue value);
  // Opens file_ in the stages below, in order; the first that fails ends it.
  OpenResult openDatabase(std::string* why);
  OpenResult checkFileKind(Opening& o, std::string* why);
  OpenResult openDescriptor(Opening& o, std::string* why);
  OpenResult readHeader(Opening& o, std::string* why);
  OpenResult openChecked(Opening& o, std::string* why);
  OpenResult checkSchema(Opening& o, std::string* why);
  OpenResult setUpWriting(Opening& o, std::string* why);
  void tightenFileModes(const Opening& o);
  // An SQLite error code as the result of a stage, its text in `why`.
  OpenResult failed(int code, std::string* why) const;
  OpenResult loadRows(std::string* why);
  OpenResult loadRecords(std::string* why);
  // Runs the prepared upsert `stmt` for one row; false with `message` set.
  bool upsertRow(sqlite3_stmt* stmt, const std::string& key, const StoreValue& value, std::string* message);
  void closeDatabase();
  bool moveAside(const std::string& problem, std::string* movedTo);
  void moveAsideStrayLogs(const unsigned char* header, bool headerRead);
  OpenResult openSqlite(bool writable, bool immutable, std::string* why);

  std::map<std::string, StoreValue, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;
  std::map<std::string, std::string, std::less<>> records_;
  std::set<std::string, std::less<>> dirtyRecords_;
  // False when the file's records table is not the shape we write (edited
  // by hand): its rows are neither read nor written, the keys still are.
  bool recordsUsable_ = true;
  std::filesystem::path file_;
  Mode mode_ = Mode::Memory;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* upsertRecord_ = nullptr;
  std::function<void()> onSaved_;
};

}  // namespace eng
