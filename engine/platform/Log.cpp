#include "engine/platform/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace eng::log {

void Init(const std::filesystem::path& logFile) {
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  if (!logFile.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(logFile.parent_path(), ec);
    const auto st = std::filesystem::symlink_status(logFile, ec);
    if (std::filesystem::is_symlink(st)) {
      // A link in the data folder must not make the game write (or rotate) a file elsewhere.
      fprintf(stderr, "log: %s is a symbolic link; not writing the log there\n", logFile.string().c_str());
    } else {
      try {
        sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(logFile.string(), kMaxLogBytes,
                                                                               kKeptLogFiles));
      } catch (const spdlog::spdlog_ex& e) {
        // No log file is no reason to stop the game; say so on standard error.
        fprintf(stderr, "log: cannot open %s: %s\n", logFile.string().c_str(), e.what());
      }
    }
  }
  auto logger = std::make_shared<spdlog::logger>("spindrel", sinks.begin(), sinks.end());
  logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(logger);
}

void Shutdown() { spdlog::default_logger()->flush(); }

}  // namespace eng::log
