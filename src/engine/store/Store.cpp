#include "engine/store/Store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>

#include "base/Log.h"
#include "engine/store/DataDir.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// A second copy of the game is the only other writer we expect; its saves are
// a few rows and finish in milliseconds. Waiting longer would only freeze the
// frame in which we save (a save also runs on focus loss).
constexpr int kBusyTimeoutMs = 500;

constexpr const char* kCreateTable = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";
// The value column has no declared type on purpose: SQLite then keeps each
// value in the storage class it was bound with (INTEGER, REAL or TEXT), and
// that class is how a value's type survives a restart. A float 2.0 must come
// back as a float, not as the integer 2.
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
// The records: text under a name, apart from the keys. Made beside the
// prefs table of a file from before there were records.
constexpr const char* kCreateRecords =
    "CREATE TABLE IF NOT EXISTS records (name TEXT PRIMARY KEY NOT NULL, text TEXT NOT NULL) WITHOUT ROWID";
constexpr const char* kRecordsShape = "name:TEXT:1;text:TEXT:0;";
constexpr const char* kUpsertRecord =
    "INSERT INTO records (name, text) VALUES (?1, ?2) "
    "ON CONFLICT (name) DO UPDATE SET text = excluded.text";

// A table's columns as "name:type:pk;" in order; empty when there is no
// such table.
int tableShape(sqlite3* db, const char* table, std::string* shape) {
  sqlite3_stmt* info = nullptr;
  const std::string sql = std::string("SELECT name, type, pk FROM pragma_table_info('") + table + "') ORDER BY cid";
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &info, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
    auto col = [&](int i) {
      const unsigned char* t = sqlite3_column_text(info, i);
      return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    *shape += col(0) + ":" + col(1) + ":" + col(2) + ";";
  }
  sqlite3_finalize(info);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool isCorruptCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string errorText(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text + " (code " + std::to_string(rc) + ")";
}

// Runs a statement that returns at most one interesting text cell (pragmas).
// Remaining rows are stepped through so the statement completes.
int queryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && out) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *out = text ? reinterpret_cast<const char*>(text) : "";
    }
    first = false;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool sameValue(const StoreValue& a, const StoreValue& b) {
  if (a.index() != b.index()) return false;
  // Floats compare by bit pattern so that a change from 0.0 to -0.0 is saved.
  if (auto* fa = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

std::string stampNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

Store::Store() = default;

Store::Store(const fs::path& folder) {
  mode_ = Mode::Unsaved;
  std::string why;
  if (!ensureDataDir(folder, &why)) {
    base::log::warning(why + "; playing with an in-memory store, progress will not be kept after this run");
    return;
  }
  file_ = folder / kFileName;

  OpenResult result = openDatabase(&why);
  if (result == OpenResult::Corrupt) {
    std::string problem = why;
    std::string movedTo;
    // Closing normally would checkpoint the WAL into the damaged file and
    // delete it; leave both as they are for whoever looks at them later.
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    closeDatabase();
    values_.clear();
    records_.clear();
    if (!moveAside(problem, &movedTo)) {
      file_.clear();
      return;
    }
    base::log::error("saved progress " + file_.string() + " is unreadable (" + problem + "); moved it to " + movedTo +
               " and starting with fresh progress");
    result = openDatabase(&why);
  }
  if (result != OpenResult::Ok) {
    closeDatabase();
    values_.clear();
    records_.clear();
    mode_ = Mode::Unsaved;
    base::log::warning("cannot use the progress file " + file_.string() + ": " + why +
                 "; playing with an in-memory store, progress will not be kept after this run");
    file_.clear();
    return;
  }
  if (mode_ == Mode::ReadOnly)
    base::log::warning("the saved progress in " + file_.string() + " is read-only (" + why +
                 "); playing with it, but progress made in this run cannot be saved");
}

Store::~Store() {
  if (pendingChanges() != 0 && mode_ == Mode::Writable) save();
  closeDatabase();
}

namespace {

bool readOnlyError(int err) { return err == EACCES || err == EROFS || err == EPERM; }

std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The database's page size from its 100-byte header (1 stands for 65536).
std::uint32_t pageSizeOf(const unsigned char* header) {
  std::uint32_t size = (std::uint32_t{header[16]} << 8) | header[17];
  return size == 1 ? 65536 : size;
}

// Whether the 32-byte header of a write-ahead log is one SQLite wrote for a
// database with this page size: magic, format version, page size and the
// header's own checksum (over its first 24 bytes, in the byte order the
// magic's low bit names).
bool validWalHeader(const unsigned char* wal, std::uint32_t pageSize) {
  const std::uint32_t magic = bigEndian32(wal);
  if ((magic & ~1u) != 0x377f0682u || bigEndian32(wal + 4) != 3007000u || bigEndian32(wal + 8) != pageSize)
    return false;
  const bool big = magic & 1u;
  std::uint32_t s0 = 0, s1 = 0;
  for (int i = 0; i < 24; i += 8) {
    auto word = [&](int at) {
      const unsigned char* p = wal + at;
      return big ? bigEndian32(p)
                 : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    };
    s0 += word(i) + s1;
    s1 += word(i + 4) + s0;
  }
  return s0 == bigEndian32(wal + 24) && s1 == bigEndian32(wal + 28);
}

// Percent-escapes a path for an SQLite "file:" URI.
std::string uriPath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Closes a descriptor when the open ends, however it ends.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// A -wal or -journal that SQLite would throw away on sight (or, for a
// journal beside a WAL database, one that cannot be ours) is evidence of
// what went wrong; it is moved aside, named in an error line, instead. So is
// a link or special file at any of the three names, -shm included: SQLite
// would refuse to open it, and the progress would be read-only for nothing.
void Store::moveAsideStrayLogs(const unsigned char* header, bool headerRead) {
  const bool walMode = headerRead && header[18] == 2 && header[19] == 2;
  for (const std::string_view suffix : {"-wal", "-journal", "-shm"}) {
    const bool isWal = suffix == "-wal";
    const fs::path stray = file_.string() + std::string(suffix);
    struct stat st {};
    if (::lstat(stray.c_str(), &st) != 0) continue;
    std::string problem;
    if (S_ISLNK(st.st_mode)) {
      problem = "a symbolic link";
    } else if (!S_ISREG(st.st_mode)) {
      problem = "not a regular file";
    } else if (st.st_size == 0 || suffix == "-shm") {
      // An empty log holds nothing, and SQLite rebuilds the shared-memory
      // index from the log whatever it holds: both are reused as they are.
      continue;
    } else {
      unsigned char head[32] = {};
      FileDescriptor f{::open(stray.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
      const bool read = f.fd >= 0 && ::pread(f.fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
      if (isWal) {
        if (!headerRead)
          problem = "a log beside an empty database";
        else if (!read || !validWalHeader(head, pageSizeOf(header)))
          problem = "not a write-ahead log of this database";
      } else {
        static const unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
        static const unsigned char kUnsynced[8] = {};
        const bool magic = read && std::memcmp(head, kJournalMagic, sizeof kJournalMagic) == 0;
        // Left by a save cut short, not damage: SQLite writes the magic
        // only once the journal is on disk (zeros until then, and a journal
        // that starts with a zero is thrown away), and the journal of the
        // very first save records a database of 0 pages (rolling it back
        // gives the empty file of a first launch), beside a file of at most
        // the one page that save wrote. SQLite deals with both.
        const bool unsynced = read && std::memcmp(head, kUnsynced, sizeof kUnsynced) == 0;
        struct stat db {};
        const bool onePage = !headerRead || (::lstat(file_.c_str(), &db) == 0 && db.st_size <= pageSizeOf(header));
        const bool firstSave = magic && bigEndian32(head + 16) == 0 && onePage;
        if (unsynced || firstSave)
          continue;
        if (walMode)
          problem = "a rollback journal beside a database in WAL mode";
        else if (!magic)
          problem = "not a rollback journal";
      }
    }
    if (problem.empty()) continue;
    std::string target = stray.string() + ".corrupt-" + stampNow();
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n)
      target = stray.string() + ".corrupt-" + stampNow() + "-" + std::to_string(n);
    fs::rename(stray, target, ec);
    if (ec) {
      base::log::error(stray.string() + " is " + problem + " and cannot be moved aside to " + target + ": " + ec.message());
      continue;
    }
    base::log::error(stray.string() + " is " + problem + "; moved it to " + target +
               " so the saved progress is read without it");
    // The shared-memory index describes the log that just left.
    if (isWal) {
      const fs::path shm = file_.string() + "-shm";
      if (fs::exists(fs::symlink_status(shm, ec))) fs::rename(shm, target + "-shm", ec);
    }
  }
}

Store::OpenResult Store::openSqlite(bool writable, bool immutable, std::string* why) {
  closeDatabase();
  int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
  std::string name = file_.string();
  if (immutable) {
    // A read-only folder without the WAL's shared-memory file: SQLite cannot
    // make one, but the file can still be read as it stands.
    name = "file:" + uriPath(fs::absolute(file_).string()) + "?immutable=1";
    flags |= SQLITE_OPEN_URI;
  }
  const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    *why = errorText(db_, rc);
    return isCorruptCode(rc) ? OpenResult::Corrupt : OpenResult::Unusable;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return OpenResult::Ok;
}

// What the stages of opening the progress file pass on to each other.
struct Store::Opening {
  FileDescriptor f;
  struct stat st {};
  bool fresh = false;     // there was no file: it is made here
  bool writable = true;   // it may be written (the stages below may find not)
  unsigned char header[100] = {};
  bool headerRead = false;  // false for an empty file
  std::string shape;        // the prefs table's columns; empty when there is none
  std::string recordsShape; // the records table's columns; empty when there is none
  std::string readOnlyWhy;  // why a file that could be opened for writing is read only
};

Store::OpenResult Store::openDatabase(std::string* why) {
  Opening o;
  OpenResult r = checkFileKind(o, why);
  if (r == OpenResult::Ok) r = openDescriptor(o, why);
  if (r == OpenResult::Ok) r = readHeader(o, why);
  if (r == OpenResult::Ok) r = openChecked(o, why);
  if (r == OpenResult::Ok) r = checkSchema(o, why);
  if (r == OpenResult::Ok && o.writable) r = setUpWriting(o, why);
  if (r == OpenResult::Ok) r = loadRows(why);
  if (r == OpenResult::Ok && recordsUsable_ && !o.recordsShape.empty()) r = loadRecords(why);
  if (r != OpenResult::Ok) return r;
  if (o.writable) {
    tightenFileModes(o);
    mode_ = Mode::Writable;
  } else {
    *why = o.readOnlyWhy.empty() ? "the file or its folder cannot be written" : o.readOnlyWhy;
    mode_ = Mode::ReadOnly;
  }
  return OpenResult::Ok;
}

// Look before touching: a link or another kind of file in the place of the
// progress file is moved aside as it is, never followed, opened for writing
// or given a new mode.
Store::OpenResult Store::checkFileKind(Opening& o, std::string* why) {
  o.fresh = ::lstat(file_.c_str(), &o.st) != 0;
  if (o.fresh && errno != ENOENT) {
    *why = std::strerror(errno);
    return OpenResult::Unusable;
  }
  if (o.fresh) return OpenResult::Ok;
  if (S_ISLNK(o.st.st_mode)) {
    *why = "a symbolic link, not the progress file";
    return OpenResult::Corrupt;
  }
  if (S_ISDIR(o.st.st_mode)) {
    *why = "a folder, not a file";
    return OpenResult::Unusable;
  }
  if (!S_ISREG(o.st.st_mode)) {
    *why = "not a regular file";
    return OpenResult::Corrupt;
  }
  return OpenResult::Ok;
}

// Made by us, owner-only from the first byte: SQLite would create it from
// the umask (often 0644), and it gives the -wal and -shm files the mode of
// the database file. An existing file is opened read-write when it may be,
// read-only when not.
Store::OpenResult Store::openDescriptor(Opening& o, std::string* why) {
  if (o.fresh) {
    o.f.fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (o.f.fd < 0) {
      *why = readOnlyError(errno) ? "the data folder is read-only and holds no saved progress" : std::strerror(errno);
      return OpenResult::Unusable;
    }
    // Our own empty file, so nothing to check first; the umask may have
    // taken bits off the 0600 asked for.
    ::fchmod(o.f.fd, 0600);
  } else {
    o.f.fd = ::open(file_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (o.f.fd < 0 && readOnlyError(errno)) {
      o.writable = false;
      o.f.fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (o.f.fd < 0) {
      *why = std::strerror(errno);
      return errno == ELOOP ? OpenResult::Corrupt : OpenResult::Unusable;
    }
  }
  if (::fstat(o.f.fd, &o.st) != 0 || !S_ISREG(o.st.st_mode)) {
    *why = "not a regular file";
    return OpenResult::Corrupt;
  }
  return OpenResult::Ok;
}

// The header, before SQLite sees the file: on a file that is not a database
// it would still open (and on close delete) a -wal lying beside it, which we
// want to keep with the rest of the damaged file.
Store::OpenResult Store::readHeader(Opening& o, std::string* why) {
  const ssize_t got = ::pread(o.f.fd, o.header, sizeof o.header, 0);
  if (got != 0 && (got != static_cast<ssize_t>(sizeof o.header) || std::memcmp(o.header, "SQLite format 3", 16) != 0)) {
    *why = "not an SQLite database";
    return OpenResult::Corrupt;
  }
  o.headerRead = got > 0;
  if (o.writable) moveAsideStrayLogs(o.header, o.headerRead);
  return OpenResult::Ok;
}

// Opens the file in SQLite and runs its quick check. Everything up to the
// journal switch only reads, so a file that turns out to be damaged is moved
// aside exactly as it was found. The first read is where SQLite finds out
// what it may not do: in a read-only folder it cannot make the WAL's -wal
// and -shm files. Then the file is read read-only, and if even that cannot
// set up the WAL index, as an immutable file (exactly as it stands on disk).
Store::OpenResult Store::openChecked(Opening& o, std::string* why) {
  OpenResult opened = openSqlite(o.writable, false, why);
  if (opened != OpenResult::Ok) return opened;
  // SQLite opens read-only by itself when it may not write (a read-only
  // file system); from here on that is a read-only store like any other.
  if (o.writable && sqlite3_db_readonly(db_, "main") == 1) {
    o.writable = false;
    if ((opened = openSqlite(false, false, why)) != OpenResult::Ok) return opened;
  }
  std::string check;
  int rc = queryText(db_, "PRAGMA quick_check", &check);
  auto cannotWrite = [](int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
  };
  // A full disk cannot take the WAL's index either: the file is as good as
  // read-only, and its progress is worth more than a fresh start.
  auto diskFull = [](int code) {
    return (code & 0xff) == SQLITE_FULL || code == SQLITE_IOERR_SHMSIZE || code == SQLITE_IOERR_WRITE ||
           code == SQLITE_IOERR_TRUNCATE;
  };
  if (rc != SQLITE_OK && o.writable && (cannotWrite(rc) || diskFull(rc))) {
    if (diskFull(rc)) o.readOnlyWhy = "the disk is full";
    o.writable = false;
    if ((opened = openSqlite(false, false, why)) != OpenResult::Ok) return opened;
    rc = queryText(db_, "PRAGMA quick_check", &check);
  }
  if (rc != SQLITE_OK && !o.writable && !isCorruptCode(rc)) {
    if ((opened = openSqlite(false, true, why)) != OpenResult::Ok) return opened;
    rc = queryText(db_, "PRAGMA quick_check", &check);
  }
  if (rc != SQLITE_OK) return failed(rc, why);
  if (check != "ok") {
    *why = "quick_check: " + check;
    return OpenResult::Corrupt;
  }
  return OpenResult::Ok;
}

// The table must be exactly ours: (key TEXT primary key, value untyped).
// A records table of another shape costs only the records: the progress in
// the keys is worth more than them, so it is played and saved as ever.
Store::OpenResult Store::checkSchema(Opening& o, std::string* why) {
  int rc = tableShape(db_, "prefs", &o.shape);
  if (rc != SQLITE_OK) return failed(rc, why);
  if ((rc = tableShape(db_, "records", &o.recordsShape)) != SQLITE_OK) return failed(rc, why);
  recordsUsable_ = o.recordsShape.empty() || o.recordsShape == kRecordsShape;
  if (!recordsUsable_)
    base::log::error(file_.string() + ": the records table has the wrong columns (" + o.recordsShape +
                     "); its records are left as they are and none are kept in this run");
  if (o.shape.empty()) {
    // No table yet. In a file with nothing in it that is a first launch; a
    // database holding other things is not our progress file.
    std::string objects;
    if ((rc = queryText(db_, "SELECT count(*) FROM sqlite_schema", &objects)) != SQLITE_OK) return failed(rc, why);
    if (objects != "0") {
      *why = "the database has no prefs table";
      return OpenResult::Corrupt;
    }
  } else if (o.shape != "key:TEXT:1;value::0;") {
    *why = "the prefs table has the wrong columns (" + o.shape + ")";
    return OpenResult::Corrupt;
  }
  return OpenResult::Ok;
}

// WAL with synchronous=FULL: a commit returns only after its WAL frames are
// fsynced, so a save() that returned survives a kill or a power cut, and a
// process killed mid-save leaves a torn WAL tail that SQLite discards on the
// next open. Saves are rare (level end, focus loss), so the fsync is cheap
// enough. A first launch makes the table here.
Store::OpenResult Store::setUpWriting(Opening& o, std::string* why) {
  std::string mode;
  int rc = queryText(db_, "PRAGMA journal_mode=WAL", &mode);
  if (rc != SQLITE_OK) return failed(rc, why);
  if (mode != "wal") {
    *why = "cannot switch the journal to WAL (got \"" + mode + "\")";
    return OpenResult::Unusable;
  }
  if ((rc = queryText(db_, "PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK) return failed(rc, why);
  if (o.shape.empty() && (rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
    return failed(rc, why);
  if ((rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr)) != SQLITE_OK)
    return failed(rc, why);
  if (recordsUsable_) {
    if (o.recordsShape.empty() && (rc = sqlite3_exec(db_, kCreateRecords, nullptr, nullptr, nullptr)) != SQLITE_OK)
      return failed(rc, why);
    if ((rc = sqlite3_prepare_v3(db_, kUpsertRecord, -1, SQLITE_PREPARE_PERSISTENT, &upsertRecord_, nullptr)) !=
        SQLITE_OK)
      return failed(rc, why);
  }
  return OpenResult::Ok;
}

// Only now that the file is known to be ours does it become owner-only again
// (someone may have opened it up), with the -wal and -shm that SQLite made
// from its old mode during the checks.
void Store::tightenFileModes(const Opening& o) {
  if ((o.st.st_mode & 07777) != 0600) ::fchmod(o.f.fd, 0600);
  for (const char* suffix : {"-wal", "-shm"}) {
    FileDescriptor side{::open((file_.string() + suffix).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    struct stat sst {};
    if (side.fd >= 0 && ::fstat(side.fd, &sst) == 0 && S_ISREG(sst.st_mode) && (sst.st_mode & 07777) != 0600)
      ::fchmod(side.fd, 0600);
  }
}

Store::OpenResult Store::failed(int code, std::string* why) const {
  *why = errorText(db_, code);
  return isCorruptCode(code) ? OpenResult::Corrupt : OpenResult::Unusable;
}

Store::OpenResult Store::loadRows(std::string* why) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
      std::optional<StoreValue> value;
      switch (sqlite3_column_type(stmt, 1)) {
        case SQLITE_INTEGER: {
          sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
          if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            value = static_cast<std::int32_t>(v);
          break;
        }
        case SQLITE_FLOAT: {
          double v = sqlite3_column_double(stmt, 1);
          if (!std::isfinite(v) || std::fabs(v) <= std::numeric_limits<float>::max()) value = static_cast<float>(v);
          break;
        }
        case SQLITE_TEXT: {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
          value = std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
          break;
        }
        default: break;
      }
      // A row the game cannot have written (edited by hand): drop just that
      // key so it reads its default, rather than throwing away all progress.
      if (key.empty() || !value) {
        base::log::error(file_.string() + ": prefs row \"" + key +
                   "\" holds a value that is not a 32-bit integer, float or text; ignored");
        continue;
      }
      values_.insert_or_assign(std::move(key), std::move(*value));
    }
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    *why = errorText(db_, rc);
    return isCorruptCode(rc) ? OpenResult::Corrupt : OpenResult::Unusable;
  }
  return OpenResult::Ok;
}

Store::OpenResult Store::loadRecords(std::string* why) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT name, text FROM records", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      auto col = [&](int i) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
      };
      std::string name = col(0);
      if (!name.empty()) records_.insert_or_assign(std::move(name), col(1));
    }
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    *why = errorText(db_, rc);
    return isCorruptCode(rc) ? OpenResult::Corrupt : OpenResult::Unusable;
  }
  return OpenResult::Ok;
}

void Store::closeDatabase() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (upsertRecord_) sqlite3_finalize(upsertRecord_);
  upsertRecord_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Store::moveAside(const std::string& problem, std::string* movedTo) {
  std::string base = file_.string() + ".corrupt-" + stampNow();
  std::string target = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)) || fs::exists(target + "-wal", ec); ++n)
    target = base + "-" + std::to_string(n);

  // The -wal must go with the file: a stale log beside a fresh database would
  // be replayed into it. If any part cannot be moved we touch nothing more and
  // run in memory instead.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path from = file_.string() + suffix;
    if (*suffix && !fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, target + suffix, ec);
    if (ec) {
      base::log::error("saved progress " + file_.string() + " is unreadable (" + problem + ") and " + from.string() +
                 " cannot be moved aside to " + target + suffix + ": " + ec.message() +
                 "; playing with an in-memory store, progress will not be kept after this run");
      return false;
    }
  }
  *movedTo = target;
  return true;
}

bool Store::set(std::string_view key, StoreValue value) {
  if (key.empty()) {
    base::log::error("store: refused a value with an empty key");
    return false;
  }
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (sameValue(it->second, value)) return true;
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
  dirty_.emplace(key);
  return true;
}

bool Store::setInt(std::string_view key, std::int32_t value) { return set(key, value); }

bool Store::setFloat(std::string_view key, float value) {
  // SQLite turns a NaN into NULL, which could never be saved; no game value
  // is a NaN, so one here is a bug upstream.
  if (std::isnan(value)) {
    base::log::error("store: refused NaN for key \"" + std::string(key) + "\"");
    return false;
  }
  return set(key, value);
}

bool Store::setString(std::string_view key, std::string_view value) { return set(key, std::string(value)); }

std::int32_t Store::getInt(std::string_view key, std::int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : def;
}

float Store::getFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string Store::getString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it != values_.end())
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(def);
}

bool Store::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

const StoreValue* Store::value(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, StoreValue>> Store::entries() const { return {values_.begin(), values_.end()}; }

const std::string* Store::record(std::string_view name) const {
  auto it = records_.find(name);
  return it == records_.end() ? nullptr : &it->second;
}

bool Store::setRecord(std::string_view name, std::string_view text) {
  if (name.empty()) {
    base::log::error("store: refused a record with an empty name");
    return false;
  }
  auto it = records_.find(name);
  if (it != records_.end()) {
    if (it->second == text) return true;
    it->second = std::string(text);
  } else {
    records_.emplace(std::string(name), std::string(text));
  }
  dirtyRecords_.emplace(name);
  return true;
}

std::vector<std::pair<std::string, std::string>> Store::records() const { return {records_.begin(), records_.end()}; }

bool Store::upsertRow(sqlite3_stmt* stmt, const std::string& key, const StoreValue& value, std::string* message) {
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (auto* i = std::get_if<std::int32_t>(&value)) {
    sqlite3_bind_int(stmt, 2, *i);
  } else if (auto* f = std::get_if<float>(&value)) {
    sqlite3_bind_double(stmt, 2, static_cast<double>(*f));
  } else {
    const std::string& s = std::get<std::string>(value);
    sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) *message = errorText(db_, rc);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

bool Store::save() {
  // Records a file cannot take (a table of another shape) wait for nothing.
  if (!recordsUsable_ && mode_ == Mode::Writable) dirtyRecords_.clear();
  if (dirty_.empty() && dirtyRecords_.empty()) return true;
  if (mode_ == Mode::Memory) {
    dirty_.clear();
    dirtyRecords_.clear();
    return true;
  }
  // Nothing is written, so nothing may be reported as saved; the warning
  // that progress cannot be kept was given once, when the store opened.
  if (mode_ != Mode::Writable) return false;

  auto fail = [&](const std::string& what, std::string message = {}) {
    if (message.empty()) message = errorText(db_, sqlite3_extended_errcode(db_));
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    base::log::error("cannot save progress to " + file_.string() + ": " + what + ": " + message);
    return false;
  };

  // IMMEDIATE takes the write lock up front, so a busy database fails here
  // rather than halfway through the rows.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
  std::string message;
  for (const std::string& key : dirty_)
    if (!upsertRow(upsert_, key, values_.find(key)->second, &message)) return fail("key \"" + key + "\"", message);
  // In the same transaction as the keys: neither reaches the disk alone.
  for (const std::string& name : dirtyRecords_)
    if (!upsertRow(upsertRecord_, name, StoreValue(records_.find(name)->second), &message))
      return fail("record \"" + name + "\"", message);
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
  dirty_.clear();
  dirtyRecords_.clear();
  if (onSaved_) onSaved_();
  return true;
}

}  // namespace eng
