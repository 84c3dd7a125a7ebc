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

#include "engine/app/Frame.h"
#include "replay/RunRecord.h"

class GameMnger;
class ResumeGuard;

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

/// Reads a replay this game can play: false and the one-line reason otherwise (what Decode
/// refuses, and a replay recorded by another game version).
bool LoadReplay(std::string_view bytes, RunRecord& out, std::string& why);

/// Plays the replay in bytes; refused (ok false, why set) when it is malformed, truncated,
/// damaged, of another format or recorded by another game version.
PlayResult PlayReplayHeadless(std::string_view bytes, const PlayOptions& options = {});

/// Plays a recorded run on whatever runs the frames (the headless player above, or the game's
/// window for `spindrel --replay FILE`): once the play scene has settled on its main menu it
/// starts the run from the recorded state and does every recorded input at its frame and place
/// in the frame. Set up before the play scene is built; one at a time.
class ReplayDriver : public eng::FrameWatcher {
 public:
  explicit ReplayDriver(RunRecord rec);
  ~ReplayDriver() override;
  /// The saved values a launch that plays rec starts from (the store must be bound).
  static void WriteStartValues(const RunRecord& rec);

  void At(eng::FramePhase phase) override;
  /// The run has started its count of frames.
  bool Armed() const { return armed_; }
  /// The run has ended (as recorded, or by itself).
  bool Ended() const;
  /// The frame the run is in (0: its first).
  uint32_t Frame() const { return frame_; }
  const RunRecord& Record() const { return r_; }
  GameMnger* Manager() const { return gm_; }
  /// Stops driving (also when destroyed).
  void Stop();
  /// The game quits this many frames after the run ended (a replay watched in the window).
  void QuitWhenDone(int frames) { quitAfter_ = frames; }

  static constexpr int kSettleFrames = 3;

 private:
  void Arm();
  void Apply(Phase phase);
  ResumeGuard* Guard() const;
  RunRecord r_;
  GameMnger* gm_ = nullptr;
  int settled_ = 0;
  bool armed_ = false;
  bool started_ = false;
  bool stopped_ = false;
  uint32_t frame_ = 0;
  size_t next_ = 0;
  int quitAfter_ = -1;
  float videoScale_ = -1.0f;  // the time scale a shown video stopped
};

/// The one line of JSON the command line prints for a played replay.
std::string ResultJson(const PlayResult& r);

/// The asset folders the game reads when nothing else is given.
std::string DefaultAssetRoots();

}  // namespace replay
