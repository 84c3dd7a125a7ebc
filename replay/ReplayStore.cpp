/*
 * Keeps encoded runs as files under the folder given to SetFolder. Keep makes sure the folder is
 * there, encodes the run once, writes it under the next number, deletes the oldest beyond the
 * limit and then offers the same bytes to the best file. Load goes the other way, through ReadFile
 * and Decode. The file functions pass the reason for a failure back in why, for their caller to
 * log or drop.
 */
#include "replay/ReplayStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "engine/platform/Log.h"

namespace replay {

namespace fs = std::filesystem;

namespace {

constexpr off_t kMaxFileBytes = 16 << 20;

fs::path& DataDir() {
  static fs::path dir;
  return dir;
}

// Call it straight after the failing call, before another one changes errno.
std::string Errno(const char* what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

// The replays folder, made if missing; false when it is something else or a link.
bool EnsureFolder(std::string& why) {
  const fs::path dir = ReplayStore::Folder();
  // The comma sets why and then returns false; the same form is used through the file.
  if (dir.empty()) return why = "no data folder", false;
  struct stat st{};
  // lstat looks at the link itself, where stat would report the folder behind it.
  if (::lstat(dir.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return why = dir.string() + " is a symbolic link; replays are not kept through it", false;
    if (!S_ISDIR(st.st_mode)) return why = dir.string() + " is not a folder", false;
    return true;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return why = Errno(("cannot make " + dir.string()).c_str()), false;
  return true;
}

// Numbers of the kept last runs, oldest first.
std::vector<long> RunNumbers() {
  std::vector<long> out;
  std::error_code ec;
  for (fs::directory_iterator it(ReplayStore::Folder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // run-000042.sprp is 4 + 6 + 5 = 15 characters; other names, such as a leftover .tmp, are
    // passed over.
    if (name.size() != 15 || name.rfind("run-", 0) != 0 || name.substr(10) != ".sprp") continue;
    const std::string digits = name.substr(4, 6);
    // Checked before std::stol, which throws on text that is no number.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    out.push_back(std::stol(digits));
  }
  // Directory order is unspecified, and Keep takes the back as the newest and the front as the
  // oldest.
  std::sort(out.begin(), out.end());
  return out;
}

fs::path RunFile(long n) { return ReplayStore::Folder() / fmt::format("run-{:06}.sprp", n); }

std::optional<RunRecord> Load(const fs::path& file) {
  std::string bytes, why;
  // Silent, as a best file that does not exist yet also ends here.
  if (!ReplayStore::ReadFile(file, bytes, why)) return std::nullopt;
  RunRecord r;
  if (!Decode(bytes, r, why)) {
    eng::log::Error("replay {} cannot be read: {}", file.string(), why);
    return std::nullopt;
  }
  return r;
}

// Replaces file with run when it went further than the one kept there (or none reads).
bool KeepIfBetter(const fs::path& file, const RunRecord& run, const std::string& bytes) {
  // A tie keeps the older run: 120 against 120 stays, 121 replaces it. A run kept by another game
  // version is replaced whatever its distance.
  if (auto kept = Load(file); kept && kept->version == run.version && kept->metres >= run.metres) return true;
  std::string why;
  if (ReplayStore::WriteFile(file, bytes, why)) return true;
  eng::log::Error("replay not kept as {}: {}", file.string(), why);
  return false;
}

}  // namespace

void ReplayStore::SetFolder(const fs::path& dataDir) { DataDir() = dataDir; }
fs::path ReplayStore::Folder() { return DataDir().empty() ? fs::path() : DataDir() / "replays"; }
fs::path ReplayStore::BestFile() { return Folder() / "best.sprp"; }
fs::path ReplayStore::DailyFile(uint32_t d) { return Folder() / ("daily-" + DateText(d) + ".sprp"); }
// Without the folder test the path would be a bare best.sprp in the working directory.
std::optional<RunRecord> ReplayStore::Best() { return Folder().empty() ? std::nullopt : Load(BestFile()); }
std::optional<RunRecord> ReplayStore::DailyBest(uint32_t d) { return Folder().empty() ? std::nullopt : Load(DailyFile(d)); }

bool ReplayStore::Keep(const RunRecord& run) {
  std::string why;
  if (!EnsureFolder(why)) {
    eng::log::Error("replay not kept: {}", why);
    return false;
  }
  const std::string bytes = Encode(run);
  std::vector<long> numbers = RunNumbers();
  const long next = numbers.empty() ? 1 : numbers.back() + 1;
  bool ok = true;
  // Six digits end at 999999, and RunNumbers would not see a longer name.
  if (next > 999999 || !WriteFile(RunFile(next), bytes, why)) {
    eng::log::Error("replay of the last run not kept: {}", next > 999999 ? "the numbers ran out" : why);
    ok = false;
  } else {
    numbers.push_back(next);
  }
  std::error_code ec;
  while (static_cast<int>(numbers.size()) > kLastRuns) {
    fs::remove(RunFile(numbers.front()), ec);
    numbers.erase(numbers.begin());
  }
  // KeepIfBetter stands left of && so that it runs even after the numbered file failed.
  ok = KeepIfBetter(run.daily ? DailyFile(run.dailyDate) : BestFile(), run, bytes) && ok;
  return ok;
}

bool ReplayStore::ReadFile(const fs::path& file, std::string& bytes, std::string& why) {
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the fstat test then
  // refuses it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) return why = file.string() + " is a symbolic link; replays are not read through one", false;
    return why = Errno(("cannot open " + file.string()).c_str()), false;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return why = file.string() + " is not a regular file", false;
  }
  if (st.st_size > kMaxFileBytes) {
    ::close(fd);
    return why = fmt::format("{} is {} bytes, too large for a replay", file.string(), st.st_size), false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}

bool ReplayStore::WriteFile(const fs::path& file, const std::string& bytes, std::string& why) {
  struct stat st{};
  if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return why = file.string() + " is not a regular file (a link or a folder); it is left alone", false;
  // Beside the target, so that the rename stays within one file system.
  const fs::path tmp = file.string() + ".tmp";
  ::unlink(tmp.c_str());  // a leftover of a write that was cut short
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return why = Errno(("cannot create " + tmp.string()).c_str()), false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Synced before the rename, so the final name is not given to bytes still waiting to reach the
  // disk.
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  // Read now, as close may change errno.
  const std::string writeWhy = written ? std::string() : Errno(("cannot write " + tmp.string()).c_str());
  ::close(fd);
  if (!written || ::rename(tmp.c_str(), file.c_str()) != 0) {
    why = written ? Errno(("cannot rename " + tmp.string()).c_str()) : writeWhy;
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself lasts once the folder is synced.
  const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace replay
