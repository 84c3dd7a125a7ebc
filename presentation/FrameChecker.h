#pragma once
// A diagnostic line across the top of the screen: the smoothed frame time, the frame rate and
// the worst frame rate since the last reset (every 15 s of game time). Not in the shipped play
// scene; the --fps switch puts it there. The frame time is the game clock's, so a slowed clock
// shows a shorter frame and a higher rate than the real ones; frames in which that clock stands
// still are not counted. The line is drawn over everything, and each number is held to at most
// 9999.9 so that it stays one line.
#include <string>

#include "engine/core/Component.h"
#include "engine/time/Routine.h"
#include "engine/ui/Gui.h"

class FrameChecker : public eng::Component {
  ENG_COMPONENT(FrameChecker)

  float deltaTime = 0.0f;  ///< smoothed frame time, seconds (10 % of the gap closed a frame the clock moves)
  eng::GuiStyle style;     ///< upper left, font size and height S = screen height x 4 / 100, cyan
  eng::GuiRect rect;       ///< (0, 0, screen width, S), screen pixels from the top left
  float msec = 0.0f;       ///< smoothed frame time, milliseconds
  float fps = 0.0f;        ///< 1 / deltaTime; 0 before the clock has moved
  float worstFps = 100.0f; ///< lowest fps drawn since the last reset
  std::string text;        ///< the line last drawn

  /// Reads the screen size once: the overlay keeps it for the component's life.
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnGUI() override;

 private:
  eng::Routine worstReset();
  bool resetBegun_ = false;
};
