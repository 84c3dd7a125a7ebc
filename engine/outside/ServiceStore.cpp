#include "engine/outside/ServiceStore.h"

#include <sqlite3.h>

#include <string>

#include "engine/platform/Log.h"
#include "engine/prefs/PrefsFile.h"

namespace eng::outside {
namespace {

constexpr int kBusyTimeoutMs = 500;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS svc_profile (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS svc_leaderboard (board TEXT NOT NULL, score INTEGER NOT NULL,"
    " reported_at TEXT NOT NULL, PRIMARY KEY (board, score));"
    "CREATE TABLE IF NOT EXISTS svc_achievements (id TEXT PRIMARY KEY NOT NULL, percent REAL NOT NULL,"
    " reached_at TEXT NOT NULL DEFAULT '');";

// A prepared statement that finalizes itself; binds are by position from 1.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool Ok() const { return rc_ == SQLITE_OK; }
  Stmt& Bind(int i, const std::string& s) {
    sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Stmt& Bind(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
  }
  int Step() { return sqlite3_step(st_); }
  std::string Text(int col) const {
    const unsigned char* t = sqlite3_column_text(st_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st_, col)))
             : std::string();
  }
  int64_t Int(int col) const { return sqlite3_column_int64(st_, col); }
  double Real(int col) const { return sqlite3_column_double(st_, col); }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_OK;
};

}  // namespace

std::unique_ptr<ServiceStore> ServiceStore::Open(const std::filesystem::path& file) {
  if (const std::string problem = file == ":memory:" ? "" : prefs_file::WriteProblem(file); !problem.empty()) {
    log::Error("game services: {} cannot be written ({}); the leaderboard and achievements are kept for this launch "
               "only",
               file.string(), problem);
    return nullptr;
  }
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    log::Error("game services: cannot open {} ({}); the leaderboard and achievements are kept for this launch only",
               file.string(), db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  std::unique_ptr<ServiceStore> store(new ServiceStore(db, file == ":memory:" ? std::filesystem::path() : file));
  // The preference store has set WAL on the file already; FULL keeps a report once it is done.
  // The tables of a fresh file are made in one transaction under NORMAL, which in WAL mode does
  // not wait on the disk: empty tables hold nothing to lose, the next FULL commit syncs the WAL
  // with them in it, and a launch that finds them missing makes them again.
  if (!store->Exec("set synchronous mode", "PRAGMA synchronous = NORMAL") ||
      !store->Exec("create the service tables", (std::string("BEGIN;") + kSchema + "COMMIT;").c_str()) ||
      !store->Exec("set synchronous mode", "PRAGMA synchronous = FULL")) {
    return nullptr;
  }
  return store;
}

ServiceStore::~ServiceStore() {
  // Closing may fold the WAL into the file through the -shm mapping: not into files that cannot
  // be written now.
  if (Unsafe()) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db_);
}

bool ServiceStore::Unsafe() const {
  if (file_.empty()) return false;
  std::string problem = prefs_file::WriteProblem(file_);
  if (problem.empty()) {
    unsafeLogged_ = false;
    return false;
  }
  if (!unsafeLogged_)
    log::Error("game services: {} cannot be written now ({}); the leaderboard and achievements wait in memory",
               file_.string(), problem);
  unsafeLogged_ = true;
  return true;
}

bool ServiceStore::Exec(const char* what, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  log::Error("game services: cannot {} in the preference database: {}", what, message ? message : "?");
  sqlite3_free(message);
  return false;
}

std::optional<std::string> ServiceStore::Profile(const std::string& key) const {
  if (Unsafe()) return std::nullopt;
  Stmt st(db_, "SELECT value FROM svc_profile WHERE key = ?1");
  if (!st.Ok()) return std::nullopt;
  st.Bind(1, key);
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  return st.Text(0);
}

bool ServiceStore::SetProfile(const std::string& key, const std::string& value) {
  if (Unsafe()) return false;
  Stmt st(db_, "INSERT INTO svc_profile (key, value) VALUES (?1, ?2) "
               "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  if (!st.Ok()) return false;
  st.Bind(1, key).Bind(2, value);
  // The profile is the local user's id, made once on the first launch before its first frame:
  // written under NORMAL it is whole but not waited for on the disk; the next FULL commit on the
  // file (the saved values after that frame) syncs the WAL with it, and a launch that lost it to
  // a power cut makes a new id, as on a fresh installation.
  sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  const bool done = st.Step() == SQLITE_DONE;
  sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (done) return true;
  log::Error("game services: cannot keep the profile: {}", sqlite3_errmsg(db_));
  return false;
}

bool ServiceStore::AddScore(const std::string& board, int64_t score, const std::string& date) {
  if (Unsafe()) return false;
  Stmt st(db_, "INSERT OR IGNORE INTO svc_leaderboard (board, score, reported_at) VALUES (?1, ?2, ?3)");
  if (!st.Ok()) return false;
  st.Bind(1, board).Bind(2, score).Bind(3, date);
  if (st.Step() == SQLITE_DONE) return true;
  log::Error("game services: cannot keep a leaderboard score: {}", sqlite3_errmsg(db_));
  return false;
}

std::vector<ServiceStore::Score> ServiceStore::Scores(const std::string& board, size_t limit) const {
  if (Unsafe()) return {};
  std::vector<Score> out;
  Stmt st(db_, "SELECT score, reported_at FROM svc_leaderboard WHERE board = ?1 ORDER BY score DESC LIMIT ?2");
  if (!st.Ok()) return out;
  st.Bind(1, board).Bind(2, static_cast<int64_t>(limit));
  while (st.Step() == SQLITE_ROW) out.push_back({st.Int(0), st.Text(1)});
  return out;
}

bool ServiceStore::SetProgress(const std::string& id, double percent, const std::string& date) {
  if (Unsafe()) return false;
  // Progress only grows; the date of reaching 100 is the first one.
  Stmt st(db_,
          "INSERT INTO svc_achievements (id, percent, reached_at) VALUES (?1, ?2, CASE WHEN ?2 >= 100 THEN ?3 ELSE '' END) "
          "ON CONFLICT (id) DO UPDATE SET percent = MAX(percent, excluded.percent), "
          "reached_at = CASE WHEN reached_at = '' THEN excluded.reached_at ELSE reached_at END");
  if (!st.Ok()) return false;
  st.Bind(1, id).Bind(2, percent).Bind(3, date);
  if (st.Step() == SQLITE_DONE) return true;
  log::Error("game services: cannot keep an achievement: {}", sqlite3_errmsg(db_));
  return false;
}

std::optional<ServiceStore::Progress> ServiceStore::GetProgress(const std::string& id) const {
  if (Unsafe()) return std::nullopt;
  Stmt st(db_, "SELECT percent, reached_at FROM svc_achievements WHERE id = ?1");
  if (!st.Ok()) return std::nullopt;
  st.Bind(1, id);
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  return Progress{st.Real(0), st.Text(1)};
}

}  // namespace eng::outside
