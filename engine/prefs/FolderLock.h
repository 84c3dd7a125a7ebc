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

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : mFd(fd) {}
  int mFd = -1;
};

}  // namespace eng
