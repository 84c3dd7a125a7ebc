#pragma once
// A replay: everything a run needs to be played again exactly (the state it started from, the
// stage order it was dealt and the frame of every input that reached it) and what it scored.
// docs/REPLAYS.md gives the file format byte by byte and its version rule.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

/// Version of the file layout. A file of another format is refused, never guessed at.
inline constexpr int kFormat = 1;
/// The longest run a file may claim: about 46 hours at 60 frames a second.
inline constexpr uint32_t kMaxFrames = 10'000'000;

/// Where in a frame something happened; playback does it at the same place.
enum class Phase : uint8_t {
  Between = 0,  ///< between two frames (a harness or a scenario line)
  Clock = 1,    ///< at the start of the frame, before its clock moves (a run held on focus back)
  Ui = 2,       ///< after the UI took its taps, before components update
  Updates = 3,  ///< while components update (a tap the ball took)
  Late = 4,     ///< among the delayed calls (a continue after a video)
};

/// What reached the run. Values are part of the file format: new kinds go at the end.
enum class Kind : uint8_t {
  Tap = 0,            ///< the ball took a tap and was thrown
  CoinContinue = 1,   ///< the continue for 20 coins
  VideoStart = 2,     ///< a rewarded video for a continue began (the countdown stops)
  VideoContinue = 3,  ///< the continue after the video was watched to the end
  Hold = 4,           ///< the run was held: the window came back from losing its focus
  Release = 5,        ///< the tap that resumed a held run
  End = 6,            ///< the run ended (countdown, skip control or back key)
  VideoShown = 7,     ///< the video covers the game: its clock stands still (time scale 0)
  VideoClosed = 8,    ///< the video is gone: the time scale is back where it was
};
inline constexpr int kKinds = 9;

struct Event {
  uint32_t frame = 0;  ///< frames after the run's first frame (0)
  Kind kind = Kind::Tap;
  Phase phase = Phase::Updates;
  bool operator==(const Event&) const = default;
};

/// The ball's switches at the start of a run.
enum BallFlag : uint8_t {
  kBallTrigger = 1,    ///< its collider lets obstacles pass (a shield)
  kBallGravity = 2,    ///< it falls
  kBallLeftmove = 4,   ///< its next throw goes left
  kBallTouchLock = 8,  ///< taps are locked (just after a fence)
};
inline constexpr uint8_t kBallFlags = 15;

struct RunRecord {
  // --- The run ---
  std::string version;     ///< the game version that recorded it
  bool daily = false;      ///< a daily run
  uint32_t dailyDate = 0;  ///< its day as YYYYMMDD (UTC); 0 for other runs
  uint64_t seed = 0;       ///< the daily run's seed; for other runs the launch's random seed
  int32_t level = 0;       ///< the player's level at the start (sets the speed)
  int32_t track = 0;
  int32_t skin = 0;
  int32_t bestBefore = 0;   ///< best score before the run (0: the first run, with its tap guide)
  int32_t coinsBefore = 0;  ///< coin balance at the start

  // --- The state the run started from ---
  Phase startPhase = Phase::Ui;
  float nextBlockTime = 0.0f;  ///< carried from the run before
  float timeScale = 1.0f;
  double gameTime = 0.0;
  double physicsCarry = 0.0;  ///< game time added to physics but not yet stepped
  double cylinderElapsed = 0.0;
  float cylinderRotation[4] = {1.0f, 0.0f, 0.0f, 0.0f};  ///< w, x, y, z
  float ballPosition[3] = {0.0f, 0.0f, 0.0f};
  float ballVelocity[3] = {0.0f, 0.0f, 0.0f};
  uint8_t ballFlags = 0;  ///< BallFlag bits
  std::vector<int32_t> stageOrder;

  // --- What reached it, in order ---
  std::vector<Event> events;

  // --- What it scored ---
  int32_t metres = 0;
  int32_t coins = 0;    ///< coins picked up on the road
  uint32_t frames = 0;  ///< frames from the start to the end

  bool operator==(const RunRecord&) const = default;
};

/// The file's bytes.
std::string Encode(const RunRecord& r);
/// Reads a file's bytes; false and a one-line reason (malformed, truncated, damaged, another
/// format) when they are not a replay this game can play. The game version is checked by the
/// player, not here, so a tool can still read an old file's header.
bool Decode(std::string_view bytes, RunRecord& out, std::string& why);

/// "YYYY-MM-DD" of a YYYYMMDD number.
std::string DateText(uint32_t yyyymmdd);

}  // namespace replay
