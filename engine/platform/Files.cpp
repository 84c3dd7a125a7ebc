/*
 * Reads a whole file into memory after checking its type twice, by path before opening and by
 * descriptor afterwards. The second check counts for the data, since it looks at the very file
 * that is read. The caller's buffer stays untouched until both checks and the size limit have
 * passed.
 */
#include "engine/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace eng {
namespace {

const char* Kind(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::string& out, std::string& why, size_t maxBytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  // Tested apart from the other types because Kind has no case for links.
  if (S_ISLNK(st.st_mode)) {
    why = "it is a symbolic link, not a file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = Kind(st.st_mode);
    return false;
  }
  // NONBLOCK and NOFOLLOW: a FIFO or a link put there since the look above still cannot hang or
  // redirect the read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    why = errno == ELOOP ? "it is a symbolic link, not a file" : std::strerror(errno);
    return false;
  }
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    why = Kind(st.st_mode);
    ok = false;
  } else if (ok && static_cast<unsigned long long>(st.st_size) > maxBytes) {
    why = "it is too large (" + std::to_string(st.st_size) + " bytes)";
    ok = false;
  }
  if (ok) {
    out.clear();
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // Only a read of 0 bytes proves the end, so a full buffer is grown and read again: a 10-byte
    // file fills 10 bytes, grows to 65546, reads 0 and is trimmed to 10.
    for (;;) {
      if (got == out.size()) {
        if (out.size() >= maxBytes) break;
        out.resize(std::min(maxBytes, out.size() + 65536));  // a file that grew since fstat
      }
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    // Also runs after a read error, so out then holds the part that arrived.
    out.resize(got);
  } else if (!ok && why.empty()) {
    why = std::strerror(errno);
  }
  ::close(fd);
  return ok;
}

}  // namespace eng
