// Prefs: every value in memory, pending writes handed to the writer thread at each Commit(), and
// a store that cannot be opened for writing kept in memory and reopened when it can be.
#include "engine/prefs/Prefs.h"

#include <sys/stat.h>

#include <utility>

#include "engine/platform/Log.h"
#include "engine/prefs/FolderLock.h"
#include "engine/prefs/PrefsFile.h"
#include "engine/prefs/PrefsWriter.h"
#include "engine/prefs/UnsavedFile.h"

namespace eng {

using prefs_file::OpenForWriting;
using prefs_file::OpenResult;
using prefs_file::ReadOnlyValues;

namespace {
// The store's folder as the file system knows it (device and inode); nullopt when it is gone.
std::optional<std::pair<uint64_t, uint64_t>> FolderIdentity(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>{st.st_dev, st.st_ino};
}
}  // namespace

std::unique_ptr<Prefs> Prefs::Open(const std::filesystem::path& file) {
  OpenResult r;
  std::unique_ptr<Prefs> p;
  if (const std::string why = OpenForWriting(file, r); !why.empty()) {
    ValueMap values = ReadOnlyValues(file);
    log::Error("prefs: cannot open {} for writing ({}); running on {} values read from it, keeping every change "
               "in memory and trying again",
               file.string(), why, values.size());
    p.reset(new Prefs(file, std::move(values)));
    p->mFailedOpens = 1;
    p->Backoff();
  } else {
    p.reset(new Prefs(file, std::move(r.values)));
    p->mWriter = std::make_unique<Writer>(file, r);
    p->mFolder = FolderIdentity(file);
  }
  // Values an earlier launch could not save come back on top of what the file holds, and are
  // saved with the first commit.
  std::filesystem::path where;
  if (std::optional<ValueMap> kept = unsaved::Take(file, where)) {
    log::Info("prefs: took back {} values kept in {} by a launch that could not save them", kept->size(),
              where.string());
    for (auto& [key, value] : *kept) p->Set(key, std::move(value));
    p->mKeptOnDisk = true;
  }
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
  mPause = std::chrono::milliseconds(0);
  mWriter = std::make_unique<Writer>(mFile, r);
  mFolder = FolderIdentity(mFile);
  return true;
}

void Prefs::Backoff() {
  mPause = mPause.count() == 0 ? kBackoffFirst : std::min(mPause * 2, kBackoffLast);
  mNextTry = std::chrono::steady_clock::now() + mPause;
}

Prefs::Prefs(std::filesystem::path file, ValueMap values) : mFile(std::move(file)), mValues(std::move(values)) {}

Prefs::~Prefs() {
  CheckFolder();
  if (!mPending.empty()) Connect(true);
  size_t unwritten = mPending.size();
  if (mWriter) {
    mWriter->Hand(mPending);
    mWriter->Stop();  // the last try
    TakeNotes();
    unwritten = mWriter->Unwritten();
    mWriter.reset();
  }
  if (unwritten > 0) {
    std::string why;
    if (const auto where = unsaved::Keep(mFile, mValues, why))
      log::Error("prefs: {} changes could not be saved to {} before closing; kept every value in {} for the next "
                 "launch",
                 unwritten, mFile.string(), where->string());
    else
      log::Error("prefs: {} changes could not be saved to {} before closing, nor kept anywhere ({})", unwritten,
                 mFile.string(), why);
  } else if (mKeptOnDisk) {
    unsaved::Forget(mFile);
  }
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
  ++mVersion;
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
  // The folder and the lock are checked before a write goes out, and once a second anyway so
  // that a second copy is noticed while nothing is earned.
  const auto clock = std::chrono::steady_clock::now();
  if (!mPending.empty() || clock >= mNextCheck) {
    mNextCheck = clock + kKeepEvery;
    CheckFolder();
  }
  if (mWriter || (!mPending.empty() && Connect(false))) {
    TakeNotes();
#ifdef __EMSCRIPTEN__
    mWriter->Hand(mPending);  // also retries what a failed write kept, once its pause is over
#else
    if (!mPending.empty()) mWriter->Hand(mPending);
#endif
  }
  KeepOrForget(false);
}

bool Prefs::Flush() {
  CheckFolder();
  bool written;
  if (!mWriter && (mPending.empty() || !Connect(true))) {
    written = mPending.empty();
  } else {
    if (!mPending.empty()) mWriter->Hand(mPending);
    written = mWriter->Drain();
    TakeNotes();
  }
  KeepOrForget(true);
  return written;
}

bool Prefs::Saving() const { return mWriter && !mWriter->Failing(); }

void Prefs::WatchLock(FolderLock* lock) { mLock = lock; }

void Prefs::KeepOrForget(bool now) {
  const bool allWritten = mPending.empty() && mWriter && mWriter->AllWritten();
  if (allWritten) {
    if (mKeptOnDisk) {
      unsaved::Forget(mFile);  // everything it held is in the file now
      mKeptOnDisk = false;
    }
    mKeptVersion = mVersion;
    return;
  }
  // While saves fail, what is earned is kept in the file of unsaved values too, at most once a
  // second, so that even a kill loses at most the last second of it.
  if (mKeptVersion == mVersion || mFailedOpens + (mWriter && mWriter->Failing() ? 1 : 0) == 0) return;
  const auto clock = std::chrono::steady_clock::now();
  if (!now && clock < mNextKeep) return;
  mNextKeep = clock + kKeepEvery;
  std::string why;
  if (unsaved::Keep(mFile, mValues, why)) {
    mKeptOnDisk = true;
    mKeptVersion = mVersion;
  } else if (!mKeepFailed) {
    log::Error("prefs: cannot keep the unsaved values anywhere ({})", why);
    mKeepFailed = true;
  }
}

void Prefs::CheckFolder() {
#ifndef __EMSCRIPTEN__
  if (mWriter && mFolder && FolderIdentity(mFile) != mFolder) {
    // Deleted or replaced while the game runs: the open file is gone with it. Everything in
    // memory goes to a store made afresh where the folder should be.
    log::Error("prefs: the data folder {} was deleted or replaced while the game ran; making it again and saving "
               "all {} values to it",
               mFile.parent_path().string(), mValues.size());
    mWriter->Stop();
    TakeNotes();
    mWriter.reset();
    mPending.clear();
    for (const auto& [key, value] : mValues) mPending.emplace(key, value);
    ++mVersion;
    mNextTry = {};
    Connect(true);
  }
  if (mLock) {
    std::string why;
    const FolderLock::Result lock = mLock->Check(why);
    if (lock != FolderLock::Result::Held && !mLockLost) log::Error("prefs: {}", why);
    else if (lock == FolderLock::Result::Held && mLockLost) log::Info("prefs: the data folder is locked again");
    mLockLost = lock != FolderLock::Result::Held;
  }
#endif
}

std::vector<std::string> Prefs::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(mValues.size());
  for (const auto& entry : mValues) keys.push_back(entry.first);
  return keys;
}

}  // namespace eng
