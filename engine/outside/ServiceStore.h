#pragma once
// The game services' own tables in the preference database, through a connection of their own
// (WAL lets it sit beside the preference store's): the local profile, the leaderboards and the
// achievements. Never touches the game's saved values. Main thread only. Failures are logged and
// the services go on with what they hold in memory.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace eng::outside {

class ServiceStore {
 public:
  /// Opens `file` (the preference database); nullptr when it cannot be used (logged).
  static std::unique_ptr<ServiceStore> Open(const std::filesystem::path& file);
  ~ServiceStore();
  ServiceStore(const ServiceStore&) = delete;
  ServiceStore& operator=(const ServiceStore&) = delete;

  /// A profile value ("userId"); nullopt when absent.
  std::optional<std::string> Profile(const std::string& key) const;
  bool SetProfile(const std::string& key, const std::string& value);

  struct Score {
    int64_t score = 0;
    std::string date;
  };
  /// Adds a score to a leaderboard (a score already there keeps its first date).
  bool AddScore(const std::string& board, int64_t score, const std::string& date);
  /// The board's scores, best first, at most `limit`.
  std::vector<Score> Scores(const std::string& board, size_t limit) const;

  struct Progress {
    double percent = 0.0;
    std::string reachedAt;
  };
  /// Raises an achievement's progress to `percent` (never lowers it); `date` marks reaching 100.
  bool SetProgress(const std::string& id, double percent, const std::string& date);
  std::optional<Progress> GetProgress(const std::string& id) const;

 private:
  ServiceStore(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
  bool Exec(const char* what, const char* sql);
  /// True while the file cannot be written in place (immutable, a read-only file system): then
  /// nothing touches it, since SQLite's access to its -shm mapping would be a SIGBUS.
  bool Unsafe() const;
  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  mutable bool unsafeLogged_ = false;
};

}  // namespace eng::outside
