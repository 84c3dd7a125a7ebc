#pragma once
// A verifier: takes one pending run at a time (SELECT ... FOR UPDATE SKIP LOCKED, so any number
// of verifiers on any machines never take the same run), plays its replay with the headless
// game and accepts the run only if it plays to the metres and coins its player claimed. The
// run's lock is held while it plays and the verdict is written in the same transaction: a
// verifier that dies mid-run leaves the run pending for the next one.
#include <atomic>
#include <optional>
#include <string>

#include <pqxx/pqxx>

#include "server/Config.h"

namespace server {

/// What the headless game made of a replay.
struct Playback {
  enum class Outcome { Played, Refused, Failed } outcome = Outcome::Failed;
  std::string reason;  ///< Refused: the game's one line; Failed: what went wrong
  int metres = 0, coins = 0, frames = 0, track = 0, skin = 0, level = 0;
  std::string version;
  std::optional<std::string> daily;  ///< YYYY-MM-DD
};

/// Plays replay with `game --headless --replay FILE`, killed after timeoutSeconds.
/// Failed means the game could not be run at all (not the replay's fault).
Playback PlayWithGame(const std::string& game, const std::string& replay, int timeoutSeconds);

class Verifier {
 public:
  Verifier(Config config, std::string name);
  /// Verifies one pending run; false when none was pending. Throws on a lost database.
  bool Once();
  /// Verifies until stop is set, outliving database restarts.
  void Run(const std::atomic<bool>& stop);

 private:
  Config config_;
  std::string name_;
  std::unique_ptr<pqxx::connection> db_;
};

}  // namespace server
