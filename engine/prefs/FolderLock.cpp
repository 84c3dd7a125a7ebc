/*
 * Opens or creates the lock file, requests an exclusive flock without waiting, and on success
 * gives the descriptor to an object that keeps it open until destroyed.
 */
#include "engine/prefs/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

FolderLock::Result FolderLock::Take(const std::filesystem::path& folder, std::unique_ptr<FolderLock>& out,
                                    std::string& why) {
  const std::filesystem::path file = folder / "spindrel.lock";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A folder that cannot be written may still hold the lock file from an earlier run.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // After the read-only retry, errno comes from that second open: an unwritable folder without a
    // lock file reports ENOENT, not EACCES.
    why = "cannot open " + file.string() + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
  // The lock belongs to this open, not to the process, so a second Take on a held folder gets Busy
  // even within one process.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      why = "another copy of Spindrel is running on the data folder " + folder.string();
      return Result::Busy;
    }
    why = "cannot lock " + file.string() + ": " + std::strerror(err);
    return Result::Unavailable;
  }
  // Only success touches `out`; a lock it already held is released here, after the new one is
  // taken.
  out.reset(new FolderLock(fd));
  return Result::Held;
}

FolderLock::~FolderLock() {
  if (mFd >= 0) ::close(mFd);  // closing releases the lock
}

}  // namespace eng
