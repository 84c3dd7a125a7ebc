/*
 * Holds an exclusive flock on a file in the data folder through a descriptor that stays open as
 * long as the object lives. Take creates the object only once the lock is won, so a failed try
 * leaves `out` untouched. Check compares the locked file with what the path names now, and changes
 * descriptors when they differ.
 */
#include "engine/prefs/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

FolderLock::Result FolderLock::Take(const std::filesystem::path& folder, std::unique_ptr<FolderLock>& out,
                                    std::string& why) {
  const std::filesystem::path file = folder / "spindrel.lock";
  // A program started by exec would inherit the descriptor and keep the lock alive after this
  // process ends; O_CLOEXEC prevents that.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A folder that cannot be written may still hold the lock file from an earlier run.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    why = "cannot open " + file.string() + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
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
  out.reset(new FolderLock(fd, file));
  return Result::Held;
}

FolderLock::Result FolderLock::Check(std::string& why) {
  struct stat held {}, named {};
  // The open descriptor keeps a deleted file's inode in use, so a new file under the same name
  // cannot match it.
  if (::fstat(mFd, &held) == 0 && ::stat(mFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino)
    return Result::Held;
  const int fd = ::open(mFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    why = "the lock file " + mFile.string() + " is gone and cannot be made again: " + std::strerror(errno);
    return Result::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      why = "the lock file " + mFile.string() +
            " was deleted while the game ran and another copy of Spindrel has started on the data folder since; "
            "the two copies overwrite each other's values until one quits";
      return Result::Busy;
    }
    why = "cannot lock " + mFile.string() + " again: " + std::strerror(err);
    return Result::Unavailable;
  }
  ::close(mFd);
  // Failed tries return before this, leaving mFd on the old file, so the next Check finds the
  // mismatch again and retries.
  mFd = fd;
  return Result::Held;
}

FolderLock::~FolderLock() {
  if (mFd >= 0) ::close(mFd);  // closing releases the lock
}

}  // namespace eng
