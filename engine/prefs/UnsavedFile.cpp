// The file of unsaved values: {"store": "<the store's path>", "kept": <ms since 1970>, "values":
// {"coin": 650, "coin_encryption_check": "..."}}. Written whole and renamed into place, so a
// reader finds the old copy or the new one, never half of one.
#include "engine/prefs/UnsavedFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

namespace eng::unsaved {
namespace {

using json = nlohmann::json;
using prefs_file::Value;
using prefs_file::ValueMap;

// Larger than any store the game makes; a bigger file is not ours.
constexpr off_t kMaxBytes = 1 << 20;

std::filesystem::path Absolute(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(file, ec);
  return ec ? file : abs.lexically_normal();
}

// The places in order of preference.
std::vector<std::filesystem::path> Places(const std::filesystem::path& file) {
  const std::string store = Absolute(file).string();
  uint64_t hash = 14695981039346656037ull;  // FNV-1a of the store's path
  for (unsigned char c : store) hash = (hash ^ c) * 1099511628211ull;
  const std::string name = fmt::format("spindrel-{}-unsaved-{:016x}.json", ::geteuid(), hash);
  std::vector<std::filesystem::path> places{prefs_file::WithSuffix(file, ".unsaved")};
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state && *state == '/') places.push_back(std::filesystem::path(state) / "spindrel" / name);
  else if (home && *home == '/') places.push_back(std::filesystem::path(home) / ".local" / "state" / "spindrel" / name);
  const char* tmp = std::getenv("TMPDIR");
  places.push_back(std::filesystem::path(tmp && *tmp == '/' ? tmp : "/tmp") / name);
  return places;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// One place: a fresh file beside it, synced, renamed over it. Empty when written.
std::string WriteAt(const std::filesystem::path& place, const std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_directory(place.parent_path(), ec)) {
    std::filesystem::create_directories(place.parent_path(), ec);
    if (ec) return place.parent_path().string() + ": " + ec.message();
    std::filesystem::permissions(place.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  std::filesystem::path tmp = place;
  tmp += fmt::format(".tmp-{}", ::getpid());
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return tmp.string() + ": " + std::strerror(errno);
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  // rename() replaces a link planted at the name instead of following it.
  if (!written || ::rename(tmp.c_str(), place.c_str()) != 0) {
    const int renameErr = written ? errno : err;
    ::unlink(tmp.c_str());
    return place.string() + ": " + std::strerror(renameErr);
  }
  if (const int dir = ::open(place.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

// The values kept at one place, with the time they were kept; nullopt when it holds none of
// ours.
std::optional<std::pair<int64_t, ValueMap>> ReadAt(const std::filesystem::path& place, const std::string& store) {
  const int fd = ::open(place.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size <= kMaxBytes) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  const json doc = json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("store") || doc["store"] != store || !doc.contains("values") ||
      !doc["values"].is_object() || !doc.contains("kept") || !doc["kept"].is_number_integer())
    return std::nullopt;
  ValueMap values;
  for (const auto& [key, v] : doc["values"].items()) {
    if (v.is_number_integer()) {
      const int64_t i = v.get<int64_t>();
      if (i < INT32_MIN || i > INT32_MAX) return std::nullopt;
      values.emplace(key, static_cast<int32_t>(i));
    } else if (v.is_string()) {
      values.emplace(key, v.get<std::string>());
    } else {
      return std::nullopt;
    }
  }
  return std::pair{doc["kept"].get<int64_t>(), std::move(values)};
}

}  // namespace

std::optional<std::filesystem::path> Keep(const std::filesystem::path& file, const ValueMap& values,
                                          std::string& why) {
  json doc;
  doc["store"] = Absolute(file).string();
  doc["kept"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  json& out = doc["values"] = json::object();
  for (const auto& [key, value] : values) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) out[key] = *i;
    else out[key] = std::get<std::string>(value);
  }
  // Keys are the store's own texts; a byte that is not UTF-8 is kept as it is replaced.
  const std::string text = doc.dump(-1, ' ', false, json::error_handler_t::replace);
  const std::vector<std::filesystem::path> places = Places(file);
  why.clear();
  for (size_t i = 0; i < places.size(); ++i) {
    const std::string problem = WriteAt(places[i], text);
    if (problem.empty()) {
      for (size_t k = 0; k < places.size(); ++k)
        if (k != i) ::unlink(places[k].c_str());
      return places[i];
    }
    if (!why.empty()) why += "; ";
    why += problem;
  }
  return std::nullopt;
}

std::optional<ValueMap> Take(const std::filesystem::path& file, std::filesystem::path& where) {
  const std::string store = Absolute(file).string();
  std::optional<std::pair<int64_t, ValueMap>> best;
  for (const auto& place : Places(file)) {
    auto found = ReadAt(place, store);
    if (found && (!best || found->first > best->first)) {
      best = std::move(found);
      where = place;
    }
  }
  if (!best) return std::nullopt;
  return std::move(best->second);
}

void Forget(const std::filesystem::path& file) {
  for (const auto& place : Places(file)) ::unlink(place.c_str());
}

}  // namespace eng::unsaved
