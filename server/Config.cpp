/*
 * Builds the service's settings in layers: the defaults of Config, then the file, then the
 * environment, each overriding the one before. One table maps setting names to setters that check
 * a text and store it in the Config being built, so file and environment obey the same limits. The
 * first bad entry ends loading with nullopt and a reason.
 */
#include "server/Config.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

namespace server {

namespace {
std::string Trim(const std::string& s) {
  // The \r is trimmed too, so a file with CRLF line ends reads the same.
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool ToInt(const std::string& v, int lo, int hi, int& out) {
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  // Empty text needs its own test, as strtol would give 0 for it and leave nothing over. A number
  // too large for long is clamped by strtol and then fails the range.
  if (v.empty() || *end != '\0' || n < lo || n > hi) return false;
  out = int(n);
  return true;
}
}  // namespace

std::optional<Config> LoadConfig(const std::string& path, std::string& why) {
  Config c;
  using Setter = std::function<bool(const std::string&)>;
  auto integer = [](int& field, int lo, int hi) -> Setter {
    // The setter refers to a field of the local c, so the table must not outlive this call.
    return [&field, lo, hi](const std::string& v) { return ToInt(v, lo, hi, field); };
  };
  auto text = [](std::string& field) -> Setter {
    return [&field](const std::string& v) { field = v; return !v.empty(); };
  };
  std::map<std::string, Setter> keys = {
      {"listen", text(c.listen)},
      {"port", integer(c.port, 0, 65535)},
      {"database", text(c.database)},
      {"game", text(c.game)},
      {"replay_timeout", integer(c.replayTimeout, 1, 3600)},
      {"threads", integer(c.threads, 1, 256)},
      {"max_body", integer(c.maxBody, 1024, 16 << 20)},
      {"max_replay", integer(c.maxReplay, 64, 8 << 20)},
      {"clock_skew", integer(c.clockSkew, 1, 86400)},
      {"address_per_minute", integer(c.addressPerMinute, 1, 10'000'000)},
      {"player_per_minute", integer(c.playerPerMinute, 1, 10'000'000)},
      {"poll_ms", integer(c.pollMs, 1, 60'000)},
  };
  if (!path.empty()) {
    std::ifstream in(path);
    if (!in) {
      why = path + ": cannot open";
      return std::nullopt;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      line = Trim(line.substr(0, line.find('#')));
      if (line.empty()) continue;
      // Only the first '=' splits, so "database = host=db dbname=x" keeps "host=db dbname=x" as
      // its value.
      size_t eq = line.find('=');
      std::string key = eq == std::string::npos ? line : Trim(line.substr(0, eq));
      auto it = keys.find(key);
      if (eq == std::string::npos || it == keys.end()) {
        why = path + ":" + std::to_string(n) + ": unknown setting '" + key + "'";
        return std::nullopt;
      }
      if (!it->second(Trim(line.substr(eq + 1)))) {
        why = path + ":" + std::to_string(n) + ": bad value for " + key;
        return std::nullopt;
      }
    }
  }
  for (auto& [key, set] : keys) {
    std::string env = "SPINDREL_SERVER_";
    for (char ch : key) env.push_back(char(std::toupper(static_cast<unsigned char>(ch))));
    // A variable that is set but empty is refused, not treated as absent.
    if (const char* v = std::getenv(env.c_str())) {
      if (!set(v)) {
        why = env + ": bad value";  // the value itself may be a secret: not repeated
        return std::nullopt;
      }
    }
  }
  return c;
}

}  // namespace server
