#include "engine/platform/Log.h"

#include <cstdio>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace eng::log {
namespace {
spdlog::sink_ptr gFileSink;
}  // namespace

void Init(const std::filesystem::path& logFile) {
  gFileSink.reset();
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
        gFileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(logFile.string(), kMaxLogBytes, kKeptLogFiles);
        sinks.push_back(gFileSink);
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

void FatalLine(const std::string& line) {
  std::fprintf(stderr, "spindrel: %s\n", line.c_str());
  std::fflush(stderr);
  if (!gFileSink) return;
  auto file = std::make_shared<spdlog::logger>("spindrel", gFileSink);
  file->set_pattern("[%H:%M:%S.%e] [%l] %v");
  file->error("{}", line);
  file->flush();
}

void Shutdown() { spdlog::default_logger()->flush(); }

}  // namespace eng::log
