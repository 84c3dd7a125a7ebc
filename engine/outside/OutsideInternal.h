#pragma once
// Shared by the stand-ins (not part of the public face).
#include <functional>
#include <string>

#include "engine/outside/Auth.h"

namespace eng::outside {
class ServiceStore;
namespace detail {
/// Runs fn on the main thread `frames` frames from now (at least one: never inside the request).
void AfterFrames(int frames, std::function<void()> fn);
ServiceStore* Store();
/// The local user: the stored random id (made and kept at first use) and the system's user name.
AuthUser LocalUser(ServiceStore* store);
/// Today's date (UTC) as YYYY-MM-DD, and now as ISO-8601 UTC with milliseconds.
std::string Today();
std::string NowIso();
/// Random bytes as lowercase hex, from the system's random source (not the game's seeded one).
std::string RandomHex(size_t bytes);
}  // namespace detail
}  // namespace eng::outside
