#pragma once
// Online scores: with a score server set (the setting online.server, e.g.
// "http://127.0.0.1:18951"; none means the local stand-ins alone, as always), every finished
// run's replay goes to the server, which plays it again and ranks it among everyone's.
//   - The player is an Ed25519 key pair made on the first launch with a server set, kept in the
//     data folder as player.key (0600, never logged); every request that changes anything is
//     signed with it. The name is the setting online.name (default: the system user's name).
//   - Runs wait in the data folder's outbox/ (one file each, written whole or not at all; a
//     folder or file that is a link is refused) until the server answers, so nothing is lost
//     offline or at a quit.
//   - All network work is on a worker thread; the main thread only queues and reads Status.
// docs/SERVER.md has the server's side.
#include <filesystem>
#include <string>

namespace eng::outside {

struct OnlineStatus {
  bool configured = false;  ///< a server is set (and this build can reach one)
  bool reachable = false;   ///< the last request was answered
  bool known = false;       ///< the ranks below come from the server
  int allRank = 0, allOf = 0, allMetres = 0;        ///< 0: no accepted run yet
  int dailyRank = 0, dailyOf = 0, dailyMetres = 0;  ///< today's daily run (UTC)
  int queued = 0;   ///< runs waiting to be sent
  int pending = 0;  ///< runs sent and not yet verified
};

/// At the launch's start (outside::Open): reads or makes the key, starts the worker.
void OnlineOpen(const std::filesystem::path& dataDir);
/// At quit: stops the worker (a request in flight is given up; its run stays queued).
void OnlineClose();
/// Queues a finished run's replay with what it scored; false when no server is set.
bool SubmitRun(const std::string& replay, int metres, int coins);
OnlineStatus Online();
/// The player's status line for the leaderboard screen; empty with no server set.
std::string OnlineLine(const OnlineStatus& s);

}  // namespace eng::outside
