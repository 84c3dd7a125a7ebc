#pragma once
// The replays kept in the data folder, in its replays/ folder: the last ten runs
// (run-NNNNNN.sprp, numbered in the order they were played), the best normal run (best.sprp)
// and each day's best daily run (daily-YYYY-MM-DD.sprp). Files are written whole or not at all
// (a temporary file, synced, then renamed over the old one); a folder or file that is a
// symbolic link is refused, never followed. Failures go to the log; the game goes on.
//
// Main thread only.
#include <filesystem>
#include <optional>
#include <string>

#include "replay/RunRecord.h"

namespace replay {

class ReplayStore {
 public:
  /// The data folder (empty: keep nothing).
  static void SetFolder(const std::filesystem::path& dataDir);
  static std::filesystem::path Folder();

  /// Keeps a finished run: among the last ten, and as the best (or the day's best) when it
  /// beats the one kept. False, with the reason logged, when a file could not be written.
  static bool Keep(const RunRecord& run);

  /// How many of the last runs are kept.
  static constexpr int kLastRuns = 10;

  static std::filesystem::path BestFile();
  static std::filesystem::path DailyFile(uint32_t yyyymmdd);
  /// The kept best run (or day's best), if there is one that reads.
  static std::optional<RunRecord> Best();
  static std::optional<RunRecord> DailyBest(uint32_t yyyymmdd);

  /// A replay file's bytes: false and the reason when it cannot be read (missing, a link, not
  /// a regular file, too large).
  static bool ReadFile(const std::filesystem::path& file, std::string& bytes, std::string& why);
  /// Writes bytes to file atomically; false and the reason on failure.
  static bool WriteFile(const std::filesystem::path& file, const std::string& bytes, std::string& why);
};

}  // namespace replay
