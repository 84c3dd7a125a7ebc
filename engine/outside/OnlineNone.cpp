// A build without an HTTP client (no cpp-httplib, or the web build): a server set is logged
// once and the game keeps to its local stand-ins.
#include "engine/outside/Online.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Log.h"

namespace eng::outside {

void OnlineOpen(const std::filesystem::path&) {
  if (!CurrentSettings().onlineServer.empty())
    log::Info("online.server is set, but this build has no online scores; the board stays local");
}
void OnlineClose() {}
bool SubmitRun(const std::string&, int, int) { return false; }
OnlineStatus Online() { return {}; }

}  // namespace eng::outside
