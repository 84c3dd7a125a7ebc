#pragma once
// The render scale: the 3D scene is drawn at a share of the window's size and stretched over
// it; the UI and text are always drawn at full resolution. The player picks a scale in the
// options, or leaves the choice to the game, which lowers the scale when frames take too long
// to hold 60 a second and raises it again when the frames have room. Headless runs keep the
// choice and draw nothing. Main thread only.
#include <array>

namespace eng::RenderScale {

/// The scales the automatic choice steps through, largest first.
inline constexpr std::array<float, 3> kSteps = {1.0f, 0.75f, 0.5f};

/// The player's choice: 0 leaves it to the game, else a scale in (0, 1] (clamped to 0.25..1).
void SetChoice(float scale);
float Choice();
/// Whether the game may choose (in a real window; off-screen runs, such as the screenshot tests,
/// draw at full scale when the choice is left to the game).
void SetAutomatic(bool allowed);
/// The scale the scene is drawn at now.
float Current();
/// A drawn frame's working time in milliseconds (its start to its picture presented, without
/// the wait for the display), for the game's own choice.
void Observe(double busyMs);

/// The game's own choice, apart from the frame loop so it can be tested alone: fed each frame's
/// working time, it steps down a scale when the frames of the last second ran over budget, takes
/// the step back for good when it did not help, and steps up again once the larger scale would
/// fit with room to spare; a second of frames is judged after each step.
class Chooser {
 public:
  static constexpr int kWindow = 60;           ///< frames judged at a time
  static constexpr double kBudgetMs = 16.7;    ///< 60 frames a second
  static constexpr double kDownAboveMs = 15.0; ///< median working time that steps down
  static constexpr double kUpBelowMs = 11.0;   ///< the larger scale's expected time that steps up
  static constexpr double kMustGain = 0.9;     ///< a step down must bring the median below this share

  /// Adds a frame; true when the scale changed.
  bool Add(double busyMs);
  float Scale() const { return kSteps[step_]; }
  void Reset();

 private:
  std::array<double, kWindow> frames_{};
  int count_ = 0;
  int step_ = 0;
  int floor_ = static_cast<int>(kSteps.size()) - 1;  ///< the lowest step still worth trying
  double steppedDownFrom_ = 0.0;  ///< the median before the last step down, until it is judged
};

}  // namespace eng::RenderScale
