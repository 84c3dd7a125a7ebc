#pragma once
// The service's log: one line a message on standard error (journald keeps it under systemd).
#include <cstdio>
#include <string>

#include <fmt/format.h>

namespace server::log {

template <typename... A>
void Info(fmt::format_string<A...> f, A&&... a) {
  std::string line = "info: " + fmt::format(f, std::forward<A>(a)...) + "\n";
  std::fputs(line.c_str(), stderr);
}
template <typename... A>
void Error(fmt::format_string<A...> f, A&&... a) {
  std::string line = "error: " + fmt::format(f, std::forward<A>(a)...) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace server::log
