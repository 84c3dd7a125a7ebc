#pragma once
// Log lines at information and error level, to standard error and to a log file in the data
// folder. Thin over spdlog so the rest of the code names one place.
#include <filesystem>

#include <spdlog/spdlog.h>

namespace eng::log {

/// The log file is rotated at this size: "spindrel.log" becomes "spindrel.1.log" and so on,
/// and the oldest of kKeptLogFiles earlier files goes.
constexpr size_t kMaxLogBytes = 1 << 20;
constexpr size_t kKeptLogFiles = 2;

/// Sends log lines to standard error and, when logFile is not empty, also to that file
/// (appended, rotated at kMaxLogBytes; never through a symbolic link). Call once at start-up;
/// before it, lines go to standard error only.
void Init(const std::filesystem::path& logFile);

/// A fatal start-up error as one plain line on standard error ("spindrel: LINE") and an error
/// line in the log file (not repeated on standard error).
void FatalLine(const std::string& line);

/// Flushes and closes the file sink (at quit).
void Shutdown();

template <class... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  spdlog::info(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  spdlog::error(fmt, std::forward<Args>(args)...);
}

}  // namespace eng::log
