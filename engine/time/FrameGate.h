#pragma once
// Which of a display's refreshes run a game frame, where the display sets the pace (a browser
// calls the loop once per animation frame). The game counts some rules in frames, so a display
// faster than the target frame rate must not run more frames than the target: refreshes come
// at the display's rate, and only as many as the target allows run a frame; the others keep
// the last picture. On a display at or below the target every refresh runs one.
//
// Depends on nothing. Main thread only.

namespace eng {

class FrameGate {
 public:
  /// A refresh at `nowMs` (a monotonic clock, milliseconds): true when it runs a game frame.
  /// targetFps <= 0 runs every refresh.
  bool Due(double nowMs, int targetFps);

 private:
  double last_ = 0;
  bool started_ = false;
  double credit_ = 0;  // time since the last game frame's slot, ms
};

}  // namespace eng
