// Prefs on SQLite. One table, prefs(key TEXT PRIMARY KEY, value), whose value column has no
// declared type so an integer stays an integer and a text stays a text. The whole table is read
// into memory at open (it holds a few dozen entries), so reads never touch the file and a
// run-time SQLite failure can only delay a write, never lose a read.
//
// Journal: WAL with synchronous=FULL. A commit is one append to the WAL plus one fsync (a
// rollback journal needs at least two fsyncs and a file delete per commit), and after a crash
// or a SIGKILL the next open replays only WAL frames up to the last complete commit, so a
// transaction is either wholly there or wholly absent. FULL (not NORMAL) makes each commit
// durable when Commit() returns, not just consistent.
#include "engine/prefs/Prefs.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>
#include <utility>

#include "engine/platform/Log.h"

namespace eng {
namespace {

using Value = std::variant<int32_t, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// Another connection (a service stand-in on the same file) may hold the write lock briefly;
// wait this long before giving up for this frame. Commit() retries next frame anyway.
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

enum class OpenStatus { Ok, Damaged, Unusable };

struct OpenResult {
  OpenStatus status = OpenStatus::Unusable;
  std::string reason;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* del = nullptr;
  ValueMap values;
  std::string journalMode;
};

bool IsDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Closes the half-opened database and says why it cannot be used.
OpenResult Fail(OpenResult r, int rc, std::string what) {
  r.status = IsDamageCode(rc) ? OpenStatus::Damaged : OpenStatus::Unusable;
  r.reason = std::move(what);
  if (r.db) r.reason += std::string(": ") + sqlite3_errmsg(r.db);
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

// Opens the file and checks it cheaply: quick_check (every page readable, b-trees sane) and
// the shape of the prefs table. Leaves the whole table in memory.
OpenResult TryOpen(const std::filesystem::path& file) {
  OpenResult r;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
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
    Stmt wal(r.db, "PRAGMA journal_mode = WAL");
    rc = wal.PrepareRc() == SQLITE_OK ? wal.Step() : wal.PrepareRc();
    if (rc != SQLITE_ROW) return Fail(std::move(r), rc, "cannot set the journal mode");
    r.journalMode = wal.Text(0);
  }
  if ((rc = sqlite3_exec(r.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot set synchronous mode");
  if ((rc = sqlite3_exec(r.db, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot create the prefs table");

  {
    Stmt all(r.db, "SELECT key, value FROM prefs");
    if (all.PrepareRc() != SQLITE_OK) return Fail(std::move(r), all.PrepareRc(), "cannot read");
    while ((rc = all.Step()) == SQLITE_ROW) {
      std::string key = all.Text(0);
      switch (sqlite3_column_type(all.Get(), 1)) {
        case SQLITE_INTEGER: {
          const sqlite3_int64 v = sqlite3_column_int64(all.Get(), 1);
          // An integer that does not fit was not written by SetInt: leave it out.
          if (v >= INT32_MIN && v <= INT32_MAX) r.values.emplace(std::move(key), static_cast<int32_t>(v));
          break;
        }
        case SQLITE_TEXT:
          r.values.emplace(std::move(key), all.Text(1));
          break;
        default:
          break;  // reals, blobs, nulls were not written by us either
      }
    }
    if (rc != SQLITE_DONE) return Fail(std::move(r), rc, "cannot read");
  }
  if ((rc = sqlite3_prepare_v2(r.db, kUpsert, -1, &r.upsert, nullptr)) != SQLITE_OK ||
      (rc = sqlite3_prepare_v2(r.db, kDelete, -1, &r.del, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot prepare statements");
  r.status = OpenStatus::Ok;
  return r;
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, std::string_view suffix) {
  std::filesystem::path out = p;
  out += std::string(suffix);
  return out;
}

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
    if (!std::filesystem::exists(side, ec)) continue;
    // A stale WAL left beside a fresh database would be replayed into it: it must go.
    std::filesystem::rename(side, WithSuffix(target, suffix), ec);
    if (ec) {
      error = "cannot move " + side.string() + " aside: " + ec.message();
      return {};
    }
  }
  return target;
}

}  // namespace

std::unique_ptr<Prefs> Prefs::Open(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      log::Error("prefs: cannot create the folder {}: {}; preferences will not be kept",
                 file.parent_path().string(), ec.message());
      return nullptr;
    }
  }

  OpenResult r = TryOpen(file);
  if (r.status == OpenStatus::Damaged) {
    std::string moveError;
    const std::filesystem::path moved = MoveAside(file, moveError);
    if (moved.empty()) {
      log::Error("prefs: {} is damaged ({}) and {}; preferences will not be kept", file.string(),
                 r.reason, moveError);
      return nullptr;
    }
    log::Error("prefs: {} is damaged ({}); moved it to {} and started a fresh store", file.string(),
               r.reason, moved.string());
    r = TryOpen(file);
  }
  if (r.status != OpenStatus::Ok) {
    log::Error("prefs: cannot use {} ({}); preferences will not be kept", file.string(), r.reason);
    return nullptr;
  }
  if (r.journalMode != "wal")
    log::Info("prefs: {} runs with journal mode {} (no WAL here); commits stay atomic", file.string(),
              r.journalMode);
  return std::unique_ptr<Prefs>(new Prefs(file, r.db, r.upsert, r.del, std::move(r.values)));
}

Prefs::Prefs(std::filesystem::path file, sqlite3* db, sqlite3_stmt* upsert, sqlite3_stmt* del,
             ValueMap values)
    : mFile(std::move(file)), mDb(db), mUpsert(upsert), mDelete(del), mValues(std::move(values)) {}

Prefs::~Prefs() {
  Commit();
  if (!mPending.empty())
    log::Error("prefs: {} changes could not be saved to {} before closing", mPending.size(), mFile.string());
  sqlite3_finalize(mUpsert);
  sqlite3_finalize(mDelete);
  sqlite3_close_v2(mDb);
}

std::optional<int32_t> Prefs::GetInt(std::string_view key) const {
  const auto it = mValues.find(key);
  if (it == mValues.end()) return std::nullopt;
  if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
  return std::nullopt;
}

std::optional<std::string> Prefs::GetString(std::string_view key) const {
  const auto it = mValues.find(key);
  if (it == mValues.end()) return std::nullopt;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return std::nullopt;
}

bool Prefs::HasKey(std::string_view key) const { return mValues.find(key) != mValues.end(); }

void Prefs::SetInt(std::string_view key, int32_t v) { Set(key, Value{v}); }

void Prefs::SetString(std::string_view key, std::string_view v) { Set(key, Value{std::string(v)}); }

void Prefs::DeleteKey(std::string_view key) { Set(key, std::nullopt); }

void Prefs::Set(std::string_view key, std::optional<Value> v) {
  if (v) {
    mValues.insert_or_assign(std::string(key), *v);
  } else if (const auto it = mValues.find(key); it != mValues.end()) {
    mValues.erase(it);
  }
  if (const auto it = mPending.find(key); it != mPending.end()) {
    it->second = std::move(v);
  } else {
    mPending.emplace(std::string(key), std::move(v));
  }
}

void Prefs::Commit() {
  if (mPending.empty()) return;

  // Rolls back, keeps the writes pending and reports only the first failure of a streak, so a
  // full disk does not write an error line every frame.
  auto fail = [this](const char* step) {
    const std::string message = sqlite3_errmsg(mDb);
    if (!sqlite3_get_autocommit(mDb)) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    if (mFailedCommits++ == 0)
      log::Error("prefs: cannot save {} changes to {} ({}: {}); keeping them and trying again",
                 mPending.size(), mFile.string(), step, message);
  };

  if (sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
  for (const auto& [key, value] : mPending) {
    sqlite3_stmt* st = value ? mUpsert : mDelete;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
      if (const int32_t* i = std::get_if<int32_t>(&*value)) {
        sqlite3_bind_int(st, 2, *i);
      } else {
        const std::string& s = std::get<std::string>(*value);
        sqlite3_bind_text(st, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
      fail(value ? "write" : "delete");
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      return;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);  // the bound texts are about to go away
  }
  if (sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");

  mPending.clear();
  if (mFailedCommits > 0) {
    log::Info("prefs: saving to {} works again after {} failed attempts", mFile.string(), mFailedCommits);
    mFailedCommits = 0;
  }
}

std::vector<std::string> Prefs::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(mValues.size());
  for (const auto& entry : mValues) keys.push_back(entry.first);
  return keys;
}

}  // namespace eng
