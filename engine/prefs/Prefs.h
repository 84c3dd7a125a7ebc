#pragma once
// The engine's persistent preferences: 32-bit integers and texts under text keys, kept in one
// SQLite file in the data folder. Depends on SQLite and engine/platform's log. Main thread only.
//
// Writes are held in memory during a frame and reach the file together, in one durable
// transaction, when the main loop calls Commit() at the end of the frame; reads see them at
// once. A file that is damaged or is not a database is moved aside (kept, with a timestamp in
// its name) and a fresh store is started. Run-time SQLite failures are logged and the writes
// are kept for the next Commit(); nothing is thrown.
//
// A store that cannot be opened for writing (a full disk, a read-only folder) still works: it
// starts from whatever can be read, keeps every write in memory, tries to open the file again
// with a growing pause between tries, and writes everything once it can.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Prefs {
 public:
  /// Opens (or creates) the store in `file`, creating its folder if needed. A damaged file is
  /// moved aside to "<file>.damaged-YYYYMMDD-HHMMSS" and a fresh store started. Never nullptr:
  /// when the file cannot be opened for writing the store runs in memory (see Writable()).
  static std::unique_ptr<Prefs> Open(const std::filesystem::path& file);

  /// Commits what is pending (one last try even when the file could not be opened), then closes.
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  /// The integer under `key`; nullopt when the key is absent or holds a text.
  std::optional<int32_t> GetInt(std::string_view key) const;
  /// The text under `key`; nullopt when the key is absent or holds an integer.
  std::optional<std::string> GetString(std::string_view key) const;
  /// True when `key` holds an integer or a text (pending writes included).
  bool HasKey(std::string_view key) const;

  /// Stores an integer under `key`, replacing whatever it held; durable at the next Commit().
  void SetInt(std::string_view key, int32_t v);
  /// Stores a text under `key`, replacing whatever it held; durable at the next Commit().
  void SetString(std::string_view key, std::string_view v);
  /// Removes `key`; a no-op when it is absent. Durable at the next Commit().
  void DeleteKey(std::string_view key);

  /// Writes everything set since the last Commit() in one transaction (fsync'd). Called by the
  /// main loop at the end of every frame and at quit; cheap when nothing is pending. On failure
  /// the writes stay pending and a later call tries again, after a pause that doubles with
  /// each failure in a row (kBackoffFirst up to kBackoffLast).
  void Commit();

  /// True while the file is open for writing; false while the store runs in memory.
  bool Writable() const { return mDb != nullptr; }

  static constexpr std::chrono::milliseconds kBackoffFirst{100};
  static constexpr std::chrono::milliseconds kBackoffLast{4000};

  /// Every key held, sorted (for diagnostics and tests).
  std::vector<std::string> Keys() const;

  /// The file this store lives in.
  const std::filesystem::path& File() const { return mFile; }

 private:
  using Value = std::variant<int32_t, std::string>;
  using ValueMap = std::map<std::string, Value, std::less<>>;

  Prefs(std::filesystem::path file, sqlite3* db, sqlite3_stmt* upsert, sqlite3_stmt* del,
        ValueMap values);
  void Set(std::string_view key, std::optional<Value> v);
  /// Opens the file for writing if it is not open; false when it still cannot be.
  bool Reconnect();
  /// One try at writing what is pending; force ignores the pause after failures.
  void CommitNow(bool force);
  /// Schedules the next try after a failure.
  void Backoff();

  std::filesystem::path mFile;
  sqlite3* mDb = nullptr;
  sqlite3_stmt* mUpsert = nullptr;
  sqlite3_stmt* mDelete = nullptr;
  /// Everything the store holds, pending writes applied: reads never touch the file.
  ValueMap mValues;
  /// Writes since the last successful Commit(); nullopt marks a deletion.
  std::map<std::string, std::optional<Value>, std::less<>> mPending;
  /// Failed Commit() calls in a row; only the first of a streak is logged.
  int mFailedCommits = 0;
  /// Failed tries to open the file in a row (while it runs in memory).
  int mFailedOpens = 0;
  std::chrono::milliseconds mPause{0};
  std::chrono::steady_clock::time_point mNextTry{};
};

}  // namespace eng
