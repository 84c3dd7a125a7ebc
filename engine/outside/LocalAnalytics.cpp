// The local analytics log: JSON lines in the data folder, rotated at a size limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include <ctime>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "engine/outside/Local.h"
#include "engine/outside/OutsideInternal.h"
#include "engine/platform/Log.h"

namespace eng::outside {

namespace detail {
std::string Today() {
  // A non-empty gamesDate setting is returned as it stands and the clock is not read.
  if (const std::string& fixed = CurrentSettings().gamesDate; !fixed.empty()) return fixed;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // The date is in UTC, so it changes at midnight UTC, not local midnight.
  gmtime_r(&now, &t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

std::string NowIso() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the current second: 1700000000042 % 1000 is 42, which {:03} prints as
  // "042".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm t{};
  gmtime_r(&secs, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &t);
  return fmt::format("{}.{:03}Z", buf, ms);
}

std::string RandomHex(size_t bytes) {
  std::random_device rd;
  std::string out;
  out.reserve(bytes * 2);
  // The mask keeps one byte per draw and {:02x} pads it, so 5 gives "05" and 16 bytes always give
  // 32 characters.
  for (size_t i = 0; i < bytes; ++i) out += fmt::format("{:02x}", rd() & 0xff);
  return out;
}
}  // namespace detail

void LocalAnalytics::SetFile(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  // A new file may report its first failure again.
  failLogged_ = false;
}

void LocalAnalytics::Configure(bool fail, int64_t maxBytes) {
  std::lock_guard lock(mutex_);
  fail_ = fail;
  maxBytes_ = maxBytes;
}

void LocalAnalytics::LogEvent(const std::string& name) {
  const std::string line = nlohmann::json{{"time", detail::NowIso()}, {"event", name}}.dump() + "\n";
  std::lock_guard lock(mutex_);
  // Recorded before any write, so Logged and Count include events that never reach the file.
  logged_.push_back(name);
  // Only the first of a run of failures is logged; otherwise a broken file would add an error for
  // every event.
  auto fail = [this](const std::string& why) {
    if (!failLogged_) log::Error("analytics: cannot write {}: {}; events are not kept", file_.string(), why);
    failLogged_ = true;
  };
  if (fail_) return fail("told to fail");
  if (file_.empty()) return;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_, ec);
  // A missing file sets ec and skips rotation; the open below creates it. With a limit of 262144,
  // a size of 262100 and a 60-byte line make 262160, so the file rotates first; exactly 262144
  // would still fit.
  if (!ec && static_cast<int64_t>(size + line.size()) > maxBytes_) {
    std::filesystem::path old = file_;
    old += ".1";
    std::filesystem::rename(file_, old, ec);  // replaces the older one
    if (ec) return fail("cannot rotate it: " + ec.message());
  }
  // NOFOLLOW: a link planted in the data folder must not make us append to what it points at.
  const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return fail(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
  struct stat st {};
  // Checked on the open descriptor, so the file tested is the one written to.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool written = regular && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!regular) return fail("it is not a regular file");
  if (!written) return fail("write failed");
  // A successful write ends the run of failures, so the next one is logged again.
  failLogged_ = false;
}

std::vector<std::string> LocalAnalytics::Logged() const {
  std::lock_guard lock(mutex_);
  return logged_;
}

int LocalAnalytics::Count(const std::string& name) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& e : logged_) n += e == name;
  return n;
}

// The file, the size limit and the fail setting stay as they were.
void LocalAnalytics::Reset() {
  std::lock_guard lock(mutex_);
  logged_.clear();
  failLogged_ = false;
}

}  // namespace eng::outside
