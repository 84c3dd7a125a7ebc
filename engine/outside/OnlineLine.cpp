/*
 * Builds the leaderboard's status line from an OnlineStatus. No server, no answer and no ranks yet
 * are tested in that order, and ranks show only past all three; unsent runs are counted last.
 */
#include <fmt/format.h>

#include "engine/outside/Online.h"

namespace eng::outside {

std::string OnlineLine(const OnlineStatus& s) {
  if (!s.configured) return "";
  std::string waiting = s.queued > 0 ? fmt::format(" · {} TO SEND", s.queued) : "";
  if (!s.reachable) return "OFFLINE" + waiting;
  if (!s.known) return "CONNECTING..." + waiting;
  std::string all = s.allRank > 0 ? fmt::format("WORLD #{} OF {}", s.allRank, s.allOf) : "WORLD: NO RUN YET";
  std::string daily = s.dailyRank > 0 ? fmt::format(" · TODAY #{} OF {}", s.dailyRank, s.dailyOf) : "";
  std::string checking = s.pending > 0 ? fmt::format(" · {} CHECKING", s.pending) : "";
  return all + daily + checking + waiting;
}

}  // namespace eng::outside
