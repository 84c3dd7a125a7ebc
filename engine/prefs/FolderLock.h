#pragma once
// One copy of the game per data folder: an advisory lock (flock) on "spindrel.lock" in the
// folder, held for the life of the process. A second copy on the same folder would keep its own
// values in memory and overwrite the first one's with stale numbers.
#include <filesystem>
#include <memory>
#include <string>

namespace eng {

class FolderLock {
 public:
  enum class Result {
    Held,         ///< this process holds the lock
    Busy,         ///< another process holds it
    Unavailable,  ///< no lock file can be made or opened (a read-only folder): run unlocked
  };
  /// Tries once, without waiting. `why` says what failed for Busy and Unavailable.
  static Result Take(const std::filesystem::path& folder, std::unique_ptr<FolderLock>& out, std::string& why);

  /// Checks that the lock file is still the one locked; one deleted or replaced (the lock would
  /// no longer keep a second copy out) is made and locked again. Busy: a second copy started
  /// meanwhile and holds the new file (`why` says so); the old lock is kept and tried again later.
  Result Check(std::string& why);

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  FolderLock(int fd, std::filesystem::path file) : mFd(fd), mFile(std::move(file)) {}
  int mFd = -1;
  std::filesystem::path mFile;
};

}  // namespace eng
