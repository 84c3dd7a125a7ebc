#pragma once
// Prefs' writer thread (private to engine/prefs). Depends on SQLite.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsFile.h"

namespace eng {

// The writer thread and the open file. The main thread hands it the changes of a frame; it
// writes them in one transaction. It never logs (the main thread's logger may be swapped at any
// time): its lines are kept until the main thread takes them.
class Prefs::Writer {
 public:
  Writer(std::filesystem::path file, const prefs_file::OpenResult& r);

  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  /// Adds a frame's changes to what is waiting to be written (a newer change of a key wins).
  void Hand(Changes& changes);

  /// Waits until everything handed is written, or until a try begun after this call failed.
  bool Drain();

  /// The lines the writer wants logged since the last call: (true: error, false: info, line).
  std::vector<std::pair<bool, std::string>> Notes();

  /// Writes what is queued (one last try, whatever the pause) and ends the thread. What could
  /// not be written is counted by Unwritten().
  void Stop();

  /// True when everything handed is in the file (nothing queued or being written, the last try
  /// did not fail).
  bool AllWritten();
  /// True while the last try failed.
  bool Failing();

  /// Changes that could not be written before the writer stopped (after Stop()).
  size_t Unwritten() const { return mQueued.size(); }

 private:
  // What the open wrote without syncing (a fresh file's header, its WAL, their names in the
  // folder) reaches the disk before any transaction of the player's does. An fsync of a file
  // with nothing unwritten returns at once.
  void SyncSetup();

  void Run();

  // After a try (mutex held): the pause after failures, the lines to log, what is kept.
  void Settle(bool ok, Changes& batch, const std::string& step, const std::string& message, uint64_t tryNo);

#ifdef __EMSCRIPTEN__
  // The writer's one try, on the calling (main) thread; after a failure only once the pause is
  // over, unless forced (a flush, the last try).
  void WriteNow(bool force);
#endif

  // One transaction holding every change of the batch; false with the failed step and SQLite's
  // reason after a rollback.
  bool Write(const Changes& batch, std::string& step, std::string& message);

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

}  // namespace eng
