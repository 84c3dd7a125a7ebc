#pragma once
// The engine's persistent preferences: 32-bit integers and texts under text keys, kept in one
// SQLite file in the data folder. Depends on SQLite and engine/platform's log. Called from the
// main thread only; the file is written by a writer thread of its own.
//
// Writes are held in memory during a frame; reads see them at once. At the end of the frame
// the main loop calls Commit(), which hands the frame's writes to the writer thread and returns
// without waiting: the writer puts them in the file in one durable transaction (a frame handed
// while the writer is still busy joins the next transaction, so every transaction ends on a
// frame's end). Flush() waits until the file holds everything handed. A file that is damaged or
// is not a database is moved aside (kept, with a timestamp in its name) and a fresh store is
// started. Run-time SQLite failures are logged and the writes are kept and tried again;
// nothing is thrown.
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
#include <utility>
#include <variant>
#include <vector>


namespace eng {

class FolderLock;

class Prefs {
 public:
  /// Opens (or creates) the store in `file`, creating its folder if needed. A damaged file is
  /// moved aside to "<file>.damaged-YYYYMMDD-HHMMSS" and a fresh store started. Never nullptr:
  /// when the file cannot be opened for writing the store runs in memory (see Writable()).
  static std::unique_ptr<Prefs> Open(const std::filesystem::path& file);

  /// Writes what is pending (one last try even when the file could not be opened), then closes.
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

  /// Hands everything set since the last Commit() to the writer thread, to be written in one
  /// transaction (fsync'd); never waits for the file. Called by the main loop at the end of
  /// every frame; cheap when nothing is pending. A write that fails stays pending and is tried
  /// again after a pause that doubles with each failure in a row (kBackoffFirst up to
  /// kBackoffLast).
  void Commit();

  /// Commit(), then waits until the file holds everything handed so far, trying at once even
  /// during a pause after failures. For the moments a write must be in the file before going on
  /// (a scripted write, a restart); true when nothing is left unwritten.
  bool Flush();

  /// True while the file is open for writing; false while the store runs in memory.
  bool Writable() const { return mWriter != nullptr; }

  /// True while what is set reaches the file: it is open for writing and its last write did not
  /// fail. While it is false, every value is also kept in a file of unsaved values (beside the
  /// store, or in the next writable place) that the next Open() takes back.
  bool Saving() const;

  /// Checks at every commit that `lock` (held on the store's folder) still stands, taking it
  /// again when its file was deleted or replaced; null stops the watch. The lock outlives the store.
  void WatchLock(FolderLock* lock);

  static constexpr std::chrono::milliseconds kBackoffFirst{100};
  static constexpr std::chrono::milliseconds kBackoffLast{4000};
  /// While saves fail, how often the file of unsaved values is written again.
  static constexpr std::chrono::milliseconds kKeepEvery{1000};

  /// Every key held, sorted (for diagnostics and tests).
  std::vector<std::string> Keys() const;

  /// The file this store lives in.
  const std::filesystem::path& File() const { return mFile; }

 private:
  using Value = std::variant<int32_t, std::string>;
  using ValueMap = std::map<std::string, Value, std::less<>>;

  using Changes = std::map<std::string, std::optional<Value>, std::less<>>;
  class Writer;

  Prefs(std::filesystem::path file, ValueMap values);
  void Set(std::string_view key, std::optional<Value> v);
  /// While the store runs in memory: one try at opening the file for writing (force ignores the
  /// pause after failures); true once the writer runs.
  bool Connect(bool force);
  /// Writes the writer's log lines (kept by it, so that only the main thread logs).
  void TakeNotes();
  /// Schedules the next try to open after a failure.
  void Backoff();
  /// While saves fail, writes the file of unsaved values (at most every kKeepEvery unless
  /// `now`); once everything is in the store, removes it.
  void KeepOrForget(bool now);
  /// A folder deleted or replaced under the open store: made again and every value written to
  /// it. Also checks the watched lock.
  void CheckFolder();

  std::filesystem::path mFile;
  /// Everything the store holds, pending writes applied: reads never touch the file.
  ValueMap mValues;
  /// Writes since the last Commit(); nullopt marks a deletion.
  Changes mPending;
  /// Owns the open file; null while the store runs in memory.
  std::unique_ptr<Writer> mWriter;
  /// Failed tries to open the file in a row (while it runs in memory).
  int mFailedOpens = 0;
  std::chrono::milliseconds mPause{0};
  std::chrono::steady_clock::time_point mNextTry{};
  /// The folder the open file is in (device, inode), to notice it deleted or replaced.
  std::optional<std::pair<uint64_t, uint64_t>> mFolder;
  FolderLock* mLock = nullptr;
  bool mLockLost = false;
  /// Counts changes, to know whether the file of unsaved values is behind.
  uint64_t mVersion = 0;
  uint64_t mKeptVersion = 0;
  /// A file of unsaved values exists (taken back at open, or written since).
  bool mKeptOnDisk = false;
  bool mKeepFailed = false;
  std::chrono::steady_clock::time_point mNextKeep{};
  std::chrono::steady_clock::time_point mNextCheck{};
};

}  // namespace eng
