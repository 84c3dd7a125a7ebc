#pragma once
// Plays a replay with no window, as fast as the machine can, and reports what the run scored.
// Used by `spindrel --headless --replay FILE` and linkable on its own (the spindrel_replay
// library) by a program that checks replays, e.g. a score server. docs/REPLAYS.md has the
// contract.
//
// One play at a time per process, on the calling thread: the game's engine is a set of
// process-wide singletons. The first call loads the game's settings and compiles its play
// scene (about a second); later calls reuse them. Nothing is written outside a temporary
// folder that is removed again.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "replay/RunRecord.h"

namespace replay {

struct PlayResult {
  bool ok = false;
  std::string why;  ///< one line, when refused
  RunRecord record;  ///< the file as read (its header), when it decoded
  int metres = 0;
  int coins = 0;
  uint32_t frames = 0;
};

struct PlayOptions {
  /// After every frame of the run: its number and the ball's pose (the cross-build test).
  std::function<void(uint32_t frame, const glm::vec3& position, const glm::quat& rotation)> eachFrame;
  /// Asset folders (':'-separated); empty: SPINDREL_ASSETS, an installed game's, or the build's.
  std::string assetRoots;
};

/// Plays the replay in bytes; refused (ok false, why set) when it is malformed, truncated,
/// damaged, of another format or recorded by another game version.
PlayResult PlayReplayHeadless(std::string_view bytes, const PlayOptions& options = {});

/// The one line of JSON the command line prints for a played replay.
std::string ResultJson(const PlayResult& r);

/// The asset folders the game reads when nothing else is given.
std::string DefaultAssetRoots();

}  // namespace replay
