#pragma once
// The persistent key-value store: everything the game remembers between
// launches. Each key holds one typed value (32-bit integer, 32-bit float or
// string). Reads come from memory; save() writes what changed since the last
// save to an SQLite file in one transaction. Used from the main thread only.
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
  // - a file that is not a database, fails its check or holds a table of the
  //   wrong shape is moved aside to progress.db.corrupt-YYYYMMDD-HHMMSS (with
  //   its -wal/-shm), an error naming it is logged and the store starts empty;
  // - a folder that cannot be made or written gives an in-memory store and a
  //   logged warning, so the game still runs (progress is lost at exit).
  explicit Store(const std::filesystem::path& folder);
  // A store that keeps values for this run only.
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
  // transaction. Returns true once the data is on disk (or, for an in-memory
  // store, at once). On failure the error is logged, nothing of this save is
  // kept on disk, and the changes stay pending for the next save.
  bool save();

  // Every key with its value, sorted by key (byte order).
  std::vector<std::pair<std::string, StoreValue>> entries() const;

  // False when the store fell back to memory (or was made in memory).
  bool persistent() const { return db_ != nullptr; }
  // The database file; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  // Number of keys waiting for the next save.
  std::size_t pendingChanges() const { return dirty_.size(); }

 private:
  enum class OpenResult { Ok, Corrupt, Unusable };

  bool set(std::string_view key, StoreValue value);
  OpenResult openDatabase(std::string* why);
  OpenResult loadRows(std::string* why);
  void closeDatabase();
  bool moveAside(const std::string& problem, std::string* movedTo);

  std::map<std::string, StoreValue, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace eng
