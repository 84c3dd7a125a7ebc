// Opening the prefs file. One table, prefs(key TEXT PRIMARY KEY, value), whose value column has
// no declared type so an integer stays an integer and a text stays a text. The whole table is
// read into memory at open (it holds a few dozen entries), so reads never touch the file and a
// run-time SQLite failure can only delay a write, never lose a read.
//
// Journal: WAL with synchronous=FULL. A transaction is one append to the WAL plus one fsync (a
// rollback journal needs at least two fsyncs and a file delete per commit), and after a crash
// or a SIGKILL the next open replays only WAL frames up to the last complete commit, so a
// transaction is either wholly there or wholly absent. FULL (not NORMAL) makes each transaction
// durable when it ends, not just consistent.
#include "engine/prefs/PrefsFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#endif

#include <cctype>
#include <ctime>
#include <system_error>
#include <utility>

#include "engine/platform/Log.h"

namespace eng::prefs_file {

namespace {

// Another connection (a service stand-in on the same file) may hold the write lock briefly;
// wait this long before giving up on this try. The writer tries again after a pause.
constexpr int kBusyTimeoutMs = 200;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";

// A prepared statement that finalizes itself.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { mRc = sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr); }
  ~Stmt() { sqlite3_finalize(mStmt); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  int PrepareRc() const { return mRc; }
  int Step() { return sqlite3_step(mStmt); }
  std::string Text(int col) const {
    const unsigned char* t = sqlite3_column_text(mStmt, col);
    if (!t) return {};
    return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(mStmt, col))};
  }
  sqlite3_stmt* Get() const { return mStmt; }

 private:
  sqlite3_stmt* mStmt = nullptr;
  int mRc = SQLITE_OK;
};

bool IsDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Closes the half-opened database and says why it cannot be used.
OpenResult Fail(OpenResult r, int rc, std::string what) {
  r.status = IsDamageCode(rc) ? OpenStatus::Damaged : OpenStatus::Unusable;
  r.reason = std::move(what);
  if (r.db && sqlite3_errcode(r.db) != SQLITE_OK) r.reason += std::string(": ") + sqlite3_errmsg(r.db);
  sqlite3_finalize(r.upsert);
  sqlite3_finalize(r.del);
  // Closing would checkpoint a WAL into the file and delete it; a file we refuse is kept as
  // it was, side files included.
  if (r.db) sqlite3_db_config(r.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(r.db);  // _v2: statements of the caller may still be open
  r.db = nullptr;
  r.upsert = r.del = nullptr;
  return r;
}

OpenResult Damaged(OpenResult r, std::string what) {
  r = Fail(std::move(r), SQLITE_CORRUPT, "");
  r.reason = std::move(what);
  return r;
}

// Reads the whole prefs table into values; SQLITE_DONE when it was read.
int ReadAll(sqlite3* db, ValueMap& values) {
  Stmt all(db, "SELECT key, value FROM prefs");
  if (all.PrepareRc() != SQLITE_OK) return all.PrepareRc();
  int rc;
  while ((rc = all.Step()) == SQLITE_ROW) {
    std::string key = all.Text(0);
    switch (sqlite3_column_type(all.Get(), 1)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(all.Get(), 1);
        // An integer that does not fit was not written by SetInt: leave it out.
        if (v >= INT32_MIN && v <= INT32_MAX) values.emplace(std::move(key), static_cast<int32_t>(v));
        break;
      }
      case SQLITE_TEXT:
        values.emplace(std::move(key), all.Text(1));
        break;
      default:
        break;  // reals, blobs, nulls were not written by us either
    }
  }
  return rc;
}

// Opens the file and checks it cheaply: quick_check (every page readable, b-trees sane) and
// the shape of the prefs table. Leaves the whole table in memory.
OpenResult TryOpen(const std::filesystem::path& file) {
  OpenResult r;
  // NOFOLLOW: a link planted in the data folder must not send our writes somewhere else.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  int rc = sqlite3_open_v2(file.c_str(), &r.db, flags, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(r), rc, "cannot open");
  sqlite3_extended_result_codes(r.db, 1);
  sqlite3_busy_timeout(r.db, kBusyTimeoutMs);

  {
    Stmt check(r.db, "PRAGMA quick_check");
    if (check.PrepareRc() != SQLITE_OK) return Fail(std::move(r), check.PrepareRc(), "cannot read");
    std::string verdict;
    while ((rc = check.Step()) == SQLITE_ROW) {
      if (!verdict.empty()) verdict += "; ";
      verdict += check.Text(0);
    }
    if (rc != SQLITE_DONE) return Fail(std::move(r), rc, "cannot read");
    if (verdict != "ok") return Damaged(std::move(r), "integrity check failed: " + verdict);
  }
  {
    // Before changing anything: a prefs table must be exactly what kCreateTable makes, anything
    // else was not written by us. (No table yet is fine; it is created below.)
    Stmt shape(r.db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid");
    if (shape.PrepareRc() != SQLITE_OK) return Fail(std::move(r), shape.PrepareRc(), "cannot read the schema");
    std::string columns;
    while ((rc = shape.Step()) == SQLITE_ROW)
      columns += shape.Text(0) + " " + shape.Text(1) + " " + shape.Text(2) + ";";
    if (rc != SQLITE_DONE) return Fail(std::move(r), rc, "cannot read the schema");
    if (!columns.empty() && columns != "key TEXT 1;value  0;")
      return Damaged(std::move(r), "the prefs table has an unexpected shape (" + columns + ")");
  }
  {
    // The whole database, not only the table: a trigger or a view planted beside it could
    // swallow or redirect every write without an error. Only the prefs table, the services'
    // own tables (svc_...) and the indexes SQLite makes for their keys belong here.
    Stmt schema(r.db, "SELECT type, name FROM sqlite_schema ORDER BY type, name");
    if (schema.PrepareRc() != SQLITE_OK) return Fail(std::move(r), schema.PrepareRc(), "cannot read the schema");
    std::string foreign;
    while ((rc = schema.Step()) == SQLITE_ROW) {
      const std::string type = schema.Text(0), name = schema.Text(1);
      const bool ours = (type == "table" && (name == "prefs" || name.rfind("svc_", 0) == 0)) ||
                        (type == "index" && name.rfind("sqlite_autoindex_", 0) == 0);
      if (ours) continue;
      if (!foreign.empty()) foreign += ", ";
      foreign += type + " " + name;
    }
    if (rc != SQLITE_DONE) return Fail(std::move(r), rc, "cannot read the schema");
    if (!foreign.empty()) return Damaged(std::move(r), "it holds what the game never makes (" + foreign + ")");
  }
#ifndef __EMSCRIPTEN__
  // A fresh store is set up (WAL mode, the table) without waiting on the disk: those writes
  // hold nothing of the player's, and the writer thread makes them durable before its first
  // transaction (SyncSetup), so the first frame never waits on an fsync here.
  if ((rc = sqlite3_exec(r.db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot set synchronous mode");
#endif
  {
#ifdef __EMSCRIPTEN__
    // In a browser the file lives in memory and reaches IndexedDB as whole files after each
    // commit: one file (a rollback journal, gone once the transaction ends) is always a whole
    // committed state, where a database and its WAL copied at different moments would not be.
    Stmt wal(r.db, "PRAGMA journal_mode = DELETE");
#else
    Stmt wal(r.db, "PRAGMA journal_mode = WAL");
#endif
    rc = wal.PrepareRc() == SQLITE_OK ? wal.Step() : wal.PrepareRc();
    if (rc != SQLITE_ROW) return Fail(std::move(r), rc, "cannot set the journal mode");
    r.journalMode = wal.Text(0);
  }
  // The WAL is folded back into the file often and cut back after, so the store never needs
  // much more room than its own size (a few dozen entries in a few pages): with SQLite's
  // defaults the WAL grows to about 4 MB before its first checkpoint.
  if ((rc = sqlite3_exec(r.db, "PRAGMA wal_autocheckpoint = 16; PRAGMA journal_size_limit = 65536", nullptr,
                         nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot bound the journal");
  if ((rc = sqlite3_exec(r.db, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot create the prefs table");
  if ((rc = sqlite3_exec(r.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot set synchronous mode");
  // SQLite quietly opens a file it cannot write (mode 0400, immutable, a read-only mount, side
  // files it cannot share) for reading only, and every later save fails. Taking the write lock
  // once proves the store can be written; a store that cannot runs in memory and is tried again.
  if (sqlite3_db_readonly(r.db, "main") == 1) return Fail(std::move(r), SQLITE_READONLY, "it can only be read");
  if ((rc = sqlite3_exec(r.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "it cannot be written");
  sqlite3_exec(r.db, "ROLLBACK", nullptr, nullptr, nullptr);

  if ((rc = ReadAll(r.db, r.values)) != SQLITE_DONE) return Fail(std::move(r), rc, "cannot read");
  if ((rc = sqlite3_prepare_v2(r.db, kUpsert, -1, &r.upsert, nullptr)) != SQLITE_OK ||
      (rc = sqlite3_prepare_v2(r.db, kDelete, -1, &r.del, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot prepare statements");
  r.status = OpenStatus::Ok;
  return r;
}

}  // namespace

std::filesystem::path WithSuffix(const std::filesystem::path& p, std::string_view suffix) {
  std::filesystem::path out = p;
  out += std::string(suffix);
  return out;
}

std::string WriteProblem(const std::filesystem::path& file) {
#ifdef __linux__
  for (std::string_view suffix : {"", "-wal", "-shm"}) {
    const std::filesystem::path path = WithSuffix(file, suffix);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;  // absent (made when needed), or refused later with its reason
    std::string problem;
    struct statvfs fs {};
    int attributes = 0;
    if (::fstatvfs(fd, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)
      problem = "its file system is read-only";
    else if (::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
      problem = path.filename().string() + " is immutable";
    ::close(fd);
    if (!problem.empty()) return problem;
  }
#endif
  return {};
}

namespace {

// The files SQLite may keep beside the database; they belong to it and move with it.
constexpr std::string_view kSideSuffixes[] = {"-wal", "-shm", "-journal"};

// Renames the damaged file (and its side files) to "<file>.damaged-YYYYMMDD-HHMMSS[-n]".
// Returns the new name, or an empty path with `error` filled.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

  const std::filesystem::path base = WithSuffix(file, std::string(".damaged-") + stamp);
  std::filesystem::path target = base;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(target, ec) || std::filesystem::exists(WithSuffix(target, "-wal"), ec); ++n)
    target = WithSuffix(base, "-" + std::to_string(n));

  std::filesystem::rename(file, target, ec);
  if (ec) {
    error = "cannot rename it to " + target.string() + ": " + ec.message();
    return {};
  }
  for (std::string_view suffix : kSideSuffixes) {
    const std::filesystem::path side = WithSuffix(file, suffix);
    if (!std::filesystem::exists(std::filesystem::symlink_status(side, ec))) continue;
    // A stale WAL left beside a fresh database would be replayed into it: it must go.
    std::filesystem::rename(side, WithSuffix(target, suffix), ec);
    if (ec) {
      error = "cannot move " + side.string() + " aside: " + ec.message();
      return {};
    }
  }
  return target;
}

// What makes the files unusable before SQLite looks at them: a link, a folder or a device where
// the database or one of its side files should be, or a file too short to be a database (SQLite
// would take it for an empty one and write over it). Empty when there is nothing of the kind.
std::string CheckFiles(const std::filesystem::path& file) {
  std::error_code ec;
  const auto st = std::filesystem::symlink_status(file, ec);
  if (!ec && std::filesystem::exists(st)) {
    if (std::filesystem::is_symlink(st)) return "it is a symbolic link";
    if (!std::filesystem::is_regular_file(st)) return "it is not a file";
    const auto size = std::filesystem::file_size(file, ec);
    // A database is whole pages of at least 512 bytes; an empty file is a fresh store.
    if (!ec && size > 0 && size < 512) return std::to_string(size) + " bytes, too short to be a database";
  }
  for (std::string_view suffix : kSideSuffixes) {
    const std::filesystem::path side = WithSuffix(file, suffix);
    const auto sst = std::filesystem::symlink_status(side, ec);
    if (!ec && std::filesystem::exists(sst) && !std::filesystem::is_regular_file(sst))
      return "its side file " + side.filename().string() + " is not a file";
  }
  return {};
}

// The file as a read-only URI ("file:/a%20b/prefs.sqlite?..."), for reading a store that cannot
// be written.
std::string ReadOnlyUri(const std::filesystem::path& file, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') uri += static_cast<char>(c);
    else uri += fmt::format("%{:02X}", c);
  }
  return uri + query;
}

}  // namespace

// What a store that cannot be opened for writing holds, read without changing anything. A WAL
// store in a folder that cannot be written has no -shm to share; "immutable" reads it anyway
// (nothing else writes it: the data folder is locked by this process).
ValueMap ReadOnlyValues(const std::filesystem::path& file) {
  ValueMap values;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return values;
  for (const char* query : {"?mode=ro", "?immutable=1"}) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(ReadOnlyUri(file, query).c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
      values.clear();
      rc = ReadAll(db, values);
    }
    sqlite3_close_v2(db);
    if (rc == SQLITE_DONE) return values;
  }
  return {};
}

// Opens the file for writing, moving a damaged one aside first. Returns the reason it cannot
// be used (empty: r holds the open store).
std::string OpenForWriting(const std::filesystem::path& file, OpenResult& r) {
  std::error_code ec;
  if (file.has_parent_path()) {
    std::error_code ignored;
    if (std::filesystem::create_directories(file.parent_path(), ec))
      std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ignored);  // the player's alone
    if (ec) return "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
  }
  // Before SQLite maps the -shm: a write into the mapping of a file that cannot be written is
  // a SIGBUS, not an error.
  if (std::string problem = WriteProblem(file); !problem.empty()) return problem;
  if (std::string damage = CheckFiles(file); !damage.empty()) {
    r.status = OpenStatus::Damaged;
    r.reason = std::move(damage);
  } else {
    r = TryOpen(file);
  }
  if (r.status == OpenStatus::Damaged) {
    std::string moveError;
    const std::filesystem::path moved = MoveAside(file, moveError);
    if (moved.empty()) return "it is damaged (" + r.reason + ") and " + moveError;
    log::Error("prefs: {} is damaged ({}); moved it to {} and started a fresh store", file.string(), r.reason,
               moved.string());
    r = TryOpen(file);
  }
  if (r.status != OpenStatus::Ok) return r.reason;
#ifndef __EMSCRIPTEN__
  if (r.journalMode != "wal")
#else
  if (r.journalMode != "delete")
#endif
    log::Info("prefs: {} runs with journal mode {} (no WAL here); commits stay atomic", file.string(), r.journalMode);
  return {};
}

}  // namespace eng::prefs_file
