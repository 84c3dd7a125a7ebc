// Prefs: every value in memory, pending writes handed to the writer thread at each Commit(), and
// a store that cannot be opened for writing kept in memory and reopened when it can be.
#include "engine/prefs/Prefs.h"

#include <utility>

#include "engine/platform/Log.h"
#include "engine/prefs/PrefsFile.h"
#include "engine/prefs/PrefsWriter.h"

namespace eng {

using prefs_file::OpenForWriting;
using prefs_file::OpenResult;
using prefs_file::ReadOnlyValues;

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
