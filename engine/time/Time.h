#pragma once
// The game clock. One frame's real time (clamped), its scaled time (real x time scale), game
// time (the sum of scaled frame times), the frame count and the global time scale.
//
// Clocks, named once: "game time" is scaled and is what waits, delayed calls, tweens and
// physics count; "real time" is not scaled; "frames" count frames.
#include <cstdint>

namespace eng {

class Time {
 public:
  /// Scaled duration of this frame, seconds (0 while the time scale is 0).
  static float DeltaTime();
  /// Unscaled duration of this frame, seconds (after clamping).
  static float UnscaledDeltaTime();
  /// Game time at this frame, seconds since the game started (scaled).
  static double GameTime();
  /// Real time since the game started, seconds.
  static double RealTime();
  /// Frames begun since the game started (the first frame is 1).
  static uint64_t FrameCount();
  /// The global time scale (1 = normal speed).
  static float TimeScale();
  /// Sets the time scale; negative values count as 0. Takes effect from the next frame.
  static void SetTimeScale(float scale);
  /// Holds game time: while held, frames have a scaled duration of 0 (so physics, waits,
  /// delayed calls and tweens stand still) and the time scale keeps its value. Frames and
  /// real time still count.
  static void SetHeld(bool held);
  static bool Held();
  /// Frames per second the main loop paces to (60 by default; -1 = as fast as possible).
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);

  /// Longest real frame the clock accepts, seconds: a longer gap (a stall, a debugger) counts
  /// as this much so physics and tweens do not leap.
  static constexpr float kMaxFrameTime = 0.1f;

  // --- For the main loop ---
  /// Begins a frame that lasted realSeconds.
  static void BeginFrame(float realSeconds);
  /// Back to zero (a fresh launch, tests).
  static void Reset();
  /// Puts game time where a recorded run had it, so a replay's waits end on the same frames.
  static void SetGameTime(double seconds);
};

}  // namespace eng
