#pragma once
// The service's settings: a file of `key = value` lines (# starts a comment), then the
// environment (SPINDREL_SERVER_<KEY>, e.g. SPINDREL_SERVER_DATABASE), so a secret such as the
// database password can stay out of the file as well as out of the code.
#include <optional>
#include <string>

namespace server {

struct Config {
  std::string listen = "127.0.0.1";
  int port = 8080;
  std::string database = "host=127.0.0.1 dbname=spindrel";  ///< a libpq connection string
  std::string game = "spindrel";   ///< the headless game that plays submitted replays
  int replayTimeout = 60;          ///< seconds a replay may take to play
  int threads = 8;                 ///< HTTP workers (each with its own database connection)
  int maxBody = 64 * 1024;         ///< bytes of a request's body
  int maxReplay = 32 * 1024;       ///< bytes of a replay
  int clockSkew = 300;             ///< seconds a signed request's time may be off
  int addressPerMinute = 600;      ///< requests from one address a minute
  int playerPerMinute = 60;        ///< signed requests from one player a minute
  int pollMs = 200;                ///< a verifier's wait when nothing is pending
};

/// Reads path (empty: defaults) and the environment; nullopt with why set on a bad file.
std::optional<Config> LoadConfig(const std::string& path, std::string& why);

}  // namespace server
