// Prefs on SQLite. One table, prefs(key TEXT PRIMARY KEY, value), whose value column has no
// declared type so an integer stays an integer and a text stays a text. The whole table is read
// into memory at open (it holds a few dozen entries), so reads never touch the file and a
// run-time SQLite failure can only delay a write, never lose a read.
//
// Journal: WAL with synchronous=FULL. A transaction is one append to the WAL plus one fsync (a
// rollback journal needs at least two fsyncs and a file delete per commit), and after a crash
// or a SIGKILL the next open replays only WAL frames up to the last complete commit, so a
// transaction is either wholly there or wholly absent. FULL (not NORMAL) makes each transaction
// durable when it ends, not just consistent.
//
// The transactions run on a writer thread, so the frame never waits on the fsync. The main
// thread hands it a frame's changes under a mutex the writer never holds while it writes; a
// frame handed while the writer is busy joins the waiting changes, so each transaction still
// ends on the end of a frame and a kill leaves the file at the end of some frame the game went
// through.
#include "engine/prefs/Prefs.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/platform/Log.h"

namespace eng {
namespace {

using Value = std::variant<int32_t, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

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
  if ((rc = sqlite3_exec(r.db, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot create the prefs table");
  if ((rc = sqlite3_exec(r.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Fail(std::move(r), rc, "cannot set synchronous mode");

  if ((rc = ReadAll(r.db, r.values)) != SQLITE_DONE) return Fail(std::move(r), rc, "cannot read");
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
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
  }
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

}  // namespace

// The writer thread and the open file. The main thread hands it the changes of a frame; it
// writes them in one transaction. It never logs (the main thread's logger may be swapped at any
// time): its lines are kept until the main thread takes them.
class Prefs::Writer {
 public:
  Writer(std::filesystem::path file, const OpenResult& r)
#ifdef __EMSCRIPTEN__
      // A page that is not cross-origin isolated has no threads: the main thread writes each
      // frame's transaction itself (into memory; the page copies the file out afterwards).
      : mFile(std::move(file)), mDb(r.db), mUpsert(r.upsert), mDelete(r.del) {}
#else
      : mFile(std::move(file)), mDb(r.db), mUpsert(r.upsert), mDelete(r.del), mThread([this] { Run(); }) {}
#endif

  ~Writer() {
    Stop();
    sqlite3_finalize(mUpsert);
    sqlite3_finalize(mDelete);
    sqlite3_close_v2(mDb);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  /// Adds a frame's changes to what is waiting to be written (a newer change of a key wins).
  void Hand(Changes& changes) {
    {
      std::lock_guard lock(mMutex);
      if (mQueued.empty()) {
        mQueued.swap(changes);
      } else {
        for (auto& [key, value] : changes) mQueued.insert_or_assign(key, std::move(value));
      }
    }
    changes.clear();
#ifdef __EMSCRIPTEN__
    WriteNow(false);
#endif
    mWake.notify_one();
  }

  /// Waits until everything handed is written, or until a try begun after this call failed.
  bool Drain() {
#ifdef __EMSCRIPTEN__
    WriteNow(true);
    return mQueued.empty();
#endif
    std::unique_lock lock(mMutex);
    const uint64_t after = mTries;
    ++mDraining;
    mWake.notify_one();
    mIdle.wait(lock, [&] { return (mQueued.empty() && !mBusy) || mLastFailedTry > after; });
    --mDraining;
    return mQueued.empty() && !mBusy;
  }

  /// The lines the writer wants logged since the last call: (true: error, false: info, line).
  std::vector<std::pair<bool, std::string>> Notes() {
    std::lock_guard lock(mMutex);
    return std::exchange(mNotes, {});
  }

  /// Writes what is queued (one last try, whatever the pause) and ends the thread. What could
  /// not be written is counted by Unwritten().
  void Stop() {
#ifdef __EMSCRIPTEN__
    WriteNow(true);
#endif
    if (!mThread.joinable()) return;
    {
      std::lock_guard lock(mMutex);
      mStop = true;
    }
    mWake.notify_one();
    mThread.join();
  }

  /// Changes that could not be written before the writer stopped (after Stop()).
  size_t Unwritten() const { return mQueued.size(); }

 private:
  // What the open wrote without syncing (a fresh file's header, its WAL, their names in the
  // folder) reaches the disk before any transaction of the player's does. An fsync of a file
  // with nothing unwritten returns at once.
  void SyncSetup() {
    const std::filesystem::path parent = mFile.has_parent_path() ? mFile.parent_path() : std::filesystem::path(".");
    for (const auto& [path, flags] : {std::pair{mFile, O_RDONLY}, std::pair{WithSuffix(mFile, "-wal"), O_RDONLY},
                                      std::pair{parent, O_RDONLY | O_DIRECTORY}}) {
      const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;  // no WAL (another journal mode): nothing to sync
      ::fsync(fd);
      ::close(fd);
    }
  }

  void Run() {
    SyncSetup();
    std::unique_lock lock(mMutex);
    for (;;) {
      mWake.wait(lock, [&] { return mStop || !mQueued.empty(); });
      if (mQueued.empty()) return;  // stopping, nothing left
      // After a failure, wait out the pause unless someone waits for the file or we stop.
      if (mPause.count() > 0 && !mStop && mDraining == 0)
        mWake.wait_until(lock, mNextTry, [&] { return mStop || mDraining > 0; });
      const bool last = mStop;
      Changes batch;
      batch.swap(mQueued);
      mBusy = true;
      const uint64_t tryNo = ++mTries;
      lock.unlock();
      std::string step, message;
      const bool ok = Write(batch, step, message);
      lock.lock();
      mBusy = false;
      Settle(ok, batch, step, message, tryNo);
      mIdle.notify_all();
      if (last) return;
    }
  }

  // After a try (mutex held): the pause after failures, the lines to log, what is kept.
  void Settle(bool ok, Changes& batch, const std::string& step, const std::string& message, uint64_t tryNo) {
    if (ok) {
      mPause = std::chrono::milliseconds(0);
      if (mFailedWrites > 0) {
        mNotes.emplace_back(false, fmt::format("prefs: saving to {} works again after {} failed attempts",
                                               mFile.string(), mFailedWrites));
        mFailedWrites = 0;
      }
    } else {
      // Kept under what was handed since, which is newer.
      for (auto& [key, value] : batch) mQueued.emplace(key, std::move(value));
      if (mFailedWrites++ == 0)
        mNotes.emplace_back(true, fmt::format("prefs: cannot save {} changes to {} ({}: {}); keeping them and "
                                              "trying again",
                                              mQueued.size(), mFile.string(), step, message));
      mPause = mPause.count() == 0 ? kBackoffFirst : std::min(mPause * 2, kBackoffLast);
      mNextTry = std::chrono::steady_clock::now() + mPause;
      mLastFailedTry = tryNo;
    }
  }

#ifdef __EMSCRIPTEN__
  // The writer's one try, on the calling (main) thread; after a failure only once the pause is
  // over, unless forced (a flush, the last try).
  void WriteNow(bool force) {
    std::lock_guard lock(mMutex);
    if (mQueued.empty()) return;
    if (!force && mPause.count() > 0 && std::chrono::steady_clock::now() < mNextTry) return;
    Changes batch;
    batch.swap(mQueued);
    const uint64_t tryNo = ++mTries;
    std::string step, message;
    const bool ok = Write(batch, step, message);
    Settle(ok, batch, step, message, tryNo);
  }
#endif

  // One transaction holding every change of the batch; false with the failed step and SQLite's
  // reason after a rollback.
  bool Write(const Changes& batch, std::string& step, std::string& message) {
    auto fail = [&](const char* what) {
      step = what;
      message = sqlite3_errmsg(mDb);
      if (!sqlite3_get_autocommit(mDb)) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    };
    if (sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
    for (const auto& [key, value] : batch) {
      sqlite3_stmt* st = value ? mUpsert : mDelete;
      sqlite3_reset(st);
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (value) {
        if (const int32_t* i = std::get_if<int32_t>(&*value)) {
          sqlite3_bind_int(st, 2, *i);
        } else {
          const std::string& text = std::get<std::string>(*value);
          sqlite3_bind_text(st, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
      }
      const int rc = sqlite3_step(st);
      if (rc != SQLITE_DONE) fail(value ? "write" : "delete");
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);  // the bound texts are about to go away
      if (rc != SQLITE_DONE) return false;
    }
    if (sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
    return true;
  }

  const std::filesystem::path mFile;
  sqlite3* const mDb;
  sqlite3_stmt* const mUpsert;
  sqlite3_stmt* const mDelete;

  std::mutex mMutex;
  std::condition_variable mWake;  ///< to the writer: work, a drain, or stop
  std::condition_variable mIdle;  ///< from the writer: a try ended
  Changes mQueued;                ///< handed, not yet written
  bool mBusy = false;             ///< a batch is being written
  bool mStop = false;
  int mDraining = 0;              ///< callers waiting in Drain()
  uint64_t mTries = 0;
  uint64_t mLastFailedTry = 0;
  int mFailedWrites = 0;          ///< in a row; only the first of a streak is logged
  std::chrono::milliseconds mPause{0};
  std::chrono::steady_clock::time_point mNextTry{};
  std::vector<std::pair<bool, std::string>> mNotes;
  std::thread mThread;            ///< last: starts once everything above is made
};

std::unique_ptr<Prefs> Prefs::Open(const std::filesystem::path& file) {
  OpenResult r;
  if (const std::string why = OpenForWriting(file, r); !why.empty()) {
    ValueMap values = ReadOnlyValues(file);
    log::Error("prefs: cannot open {} for writing ({}); running on {} values read from it, keeping every change "
               "in memory and trying again",
               file.string(), why, values.size());
    std::unique_ptr<Prefs> p(new Prefs(file, std::move(values)));
    p->mFailedOpens = 1;
    p->Backoff();
    return p;
  }
  std::unique_ptr<Prefs> p(new Prefs(file, std::move(r.values)));
  p->mWriter = std::make_unique<Writer>(file, r);
  return p;
}

bool Prefs::Connect(bool force) {
  if (mWriter) return true;
  if (!force && std::chrono::steady_clock::now() < mNextTry) return false;
  OpenResult r;
  if (!OpenForWriting(mFile, r).empty()) {
    ++mFailedOpens;
    Backoff();
    return false;
  }
  // What the file holds, with every change made meanwhile on top (all of them are still
  // pending: nothing was written while the store ran in memory).
  ValueMap merged = std::move(r.values);
  for (const auto& [key, value] : mPending) {
    if (value) merged.insert_or_assign(key, *value);
    else if (const auto it = merged.find(key); it != merged.end()) merged.erase(it);
  }
  mValues = std::move(merged);
  log::Info("prefs: {} is open for writing after {} failed tries; saving the {} changes kept in memory",
            mFile.string(), mFailedOpens, mPending.size());
  mFailedOpens = 0;
  mWriter = std::make_unique<Writer>(mFile, r);
  return true;
}

void Prefs::Backoff() {
  mPause = mPause.count() == 0 ? kBackoffFirst : std::min(mPause * 2, kBackoffLast);
  mNextTry = std::chrono::steady_clock::now() + mPause;
}

Prefs::Prefs(std::filesystem::path file, ValueMap values) : mFile(std::move(file)), mValues(std::move(values)) {}

Prefs::~Prefs() {
  if (!mPending.empty()) Connect(true);
  size_t unwritten = mPending.size();
  if (mWriter) {
    mWriter->Hand(mPending);
    mWriter->Stop();  // the last try
    TakeNotes();
    unwritten = mWriter->Unwritten();
    mWriter.reset();
  }
  if (unwritten > 0)
    log::Error("prefs: {} changes could not be saved to {} before closing", unwritten, mFile.string());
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

void Prefs::TakeNotes() {
  if (!mWriter) return;
  for (const auto& [error, line] : mWriter->Notes()) {
    if (error) log::Error("{}", line);
    else log::Info("{}", line);
  }
}

void Prefs::Commit() {
  if (!mWriter && (mPending.empty() || !Connect(false))) return;
  TakeNotes();
#ifdef __EMSCRIPTEN__
  mWriter->Hand(mPending);  // also retries what a failed write kept, once its pause is over
#else
  if (!mPending.empty()) mWriter->Hand(mPending);
#endif
}

bool Prefs::Flush() {
  if (!mWriter && (mPending.empty() || !Connect(true))) return mPending.empty();
  if (!mPending.empty()) mWriter->Hand(mPending);
  const bool written = mWriter->Drain();
  TakeNotes();
  return written;
}

std::vector<std::string> Prefs::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(mValues.size());
  for (const auto& entry : mValues) keys.push_back(entry.first);
  return keys;
}

}  // namespace eng
