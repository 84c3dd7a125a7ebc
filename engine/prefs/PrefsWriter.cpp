// The writer thread. The transactions run on it, so the frame never waits on the fsync. The
// main thread hands it a frame's changes under a mutex the writer never holds while it writes; a
// frame handed while the writer is busy joins the waiting changes, so each transaction still
// ends on the end of a frame and a kill leaves the file at the end of some frame the game went
// through.
#include "engine/prefs/PrefsWriter.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>

namespace eng {

using prefs_file::WithSuffix;

Prefs::Writer::Writer(std::filesystem::path file, const prefs_file::OpenResult& r)
#ifdef __EMSCRIPTEN__
    // A page that is not cross-origin isolated has no threads: the main thread writes each
    // frame's transaction itself (into memory; the page copies the file out afterwards).
    : mFile(std::move(file)), mDb(r.db), mUpsert(r.upsert), mDelete(r.del) {}
#else
    : mFile(std::move(file)), mDb(r.db), mUpsert(r.upsert), mDelete(r.del), mThread([this] { Run(); }) {}
#endif

Prefs::Writer::~Writer() {
  Stop();
  // Closing folds the WAL into the file through the -shm mapping: not into files that cannot
  // be written now (the next open replays the WAL instead).
  if (!prefs_file::WriteProblem(mFile).empty()) sqlite3_db_config(mDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_finalize(mUpsert);
  sqlite3_finalize(mDelete);
  sqlite3_close_v2(mDb);
}

void Prefs::Writer::Hand(Changes& changes) {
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

bool Prefs::Writer::Drain() {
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

bool Prefs::Writer::AllWritten() {
  std::lock_guard lock(mMutex);
  return mQueued.empty() && !mBusy && mFailedWrites == 0;
}

bool Prefs::Writer::Failing() {
  std::lock_guard lock(mMutex);
  return mFailedWrites > 0;
}

std::vector<std::pair<bool, std::string>> Prefs::Writer::Notes() {
  std::lock_guard lock(mMutex);
  return std::exchange(mNotes, {});
}

void Prefs::Writer::Stop() {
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

void Prefs::Writer::SyncSetup() {
  const std::filesystem::path parent = mFile.has_parent_path() ? mFile.parent_path() : std::filesystem::path(".");
  for (const auto& [path, flags] : {std::pair{mFile, O_RDONLY}, std::pair{WithSuffix(mFile, "-wal"), O_RDONLY},
                                    std::pair{parent, O_RDONLY | O_DIRECTORY}}) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;  // no WAL (another journal mode): nothing to sync
    ::fsync(fd);
    ::close(fd);
  }
}

void Prefs::Writer::Run() {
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

void Prefs::Writer::Settle(bool ok, Changes& batch, const std::string& step, const std::string& message, uint64_t tryNo) {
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
void Prefs::Writer::WriteNow(bool force) {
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

bool Prefs::Writer::Write(const Changes& batch, std::string& step, std::string& message) {
  auto fail = [&](const char* what) {
    step = what;
    message = sqlite3_errmsg(mDb);
    if (!sqlite3_get_autocommit(mDb)) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  if (std::string problem = prefs_file::WriteProblem(mFile); !problem.empty()) {
    step = "check";
    message = std::move(problem);
    return false;
  }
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

}  // namespace eng
