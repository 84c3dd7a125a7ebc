#pragma once
// Log lines at information and error level, to standard error and to a log file in the data
// folder. Thin over spdlog so the rest of the code names one place.
#include <filesystem>

#include <spdlog/spdlog.h>

namespace eng::log {

/// Sends log lines to standard error and, when logFile is not empty, also to that file
/// (appended). Call once at start-up; before it, lines go to standard error only.
void Init(const std::filesystem::path& logFile);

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
