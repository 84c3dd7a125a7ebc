#pragma once
// Tweens: timed interpolations of an object's position, rotation or scale, and shakes of its
// position or scale. Each tween is bound to its target by a checked handle: once the object is
// gone the tween simply ends (no callback). All tweens count game time, the scaled frame time
// the main loop passes to Tweens::Update in frame phase 5.
//
// Timeline of one tween: a start delay (waited once), then `loops` cycles of `duration`
// seconds. The start value is read when the delay has passed; a relative tween's end value is
// that start value plus the given amount. Restart loops jump back to the start value each
// cycle; yoyo loops play forward, then backward along the same curve. After the last cycle the
// target sits exactly on the final value and the completion callback runs once.
//
//   auto t = eng::Tweens::MoveLocal(obj, {0, 3, 0}, 0.5f).Relative().SetEase(eng::Ease::OutSine);
//   eng::Tweens::Rotate(obj, {360, 0, 0}, 8.0f, eng::RotateMode::FastBeyond360)
//       .SetLoops(-1, eng::LoopType::Restart);
//
// Main thread only. Callbacks may create or kill tweens while Update runs: a tween created
// then first advances in the next Update.
#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

#include "engine/tween/Ease.h"

namespace eng {

class Object;

/// How a rotation tween gets from its start to its end orientation.
enum class RotateMode {
  Fast,           ///< shortest path between the two orientations (slerp)
  FastBeyond360,  ///< Euler angles interpolated literally: (360, 0, 0) is a full turn about X
};

/// What happens at the end of each cycle but the last.
enum class LoopType {
  Restart,  ///< jump back to the start value
  Yoyo,     ///< play the cycle backward next
};

/// A handle to one tween: cheap to copy, reads as inactive once the tween has completed, was
/// killed or lost its target. Setters return the handle for chaining and do nothing on an
/// inactive tween; delay and relative mode count only when set before the tween's first update.
class Tween {
 public:
  Tween() = default;

  /// Ease curve of each cycle (Linear by default; shakes ease each leg, OutSine by default).
  Tween& SetEase(Ease ease);
  /// Seconds of game time to wait before the first cycle (0 by default); waited once.
  Tween& SetDelay(float seconds);
  /// Number of cycles (1 by default; -1 = endless; 0 counts as 1) and how they join.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  /// End value = start value + the given amount (off by default). Shakes are always relative.
  Tween& Relative(bool relative = true);
  /// Rounds position values to whole units (position tweens and position shakes only).
  Tween& SetSnapping(bool snapping = true);
  /// Called once, after the last cycle; never after a kill or when the target is gone.
  Tween& OnComplete(std::function<void()> callback);

  /// Stops the tween where it stands; no completion callback. A no-op when inactive.
  void Kill();
  /// True until the tween completes, is killed or loses its target.
  bool IsActive() const;

  bool operator==(const Tween&) const = default;

 private:
  friend class Tweens;
  Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
  uint32_t index_ = 0;
  uint32_t generation_ = 0;  ///< 0 = no tween
};

/// Creates, advances and kills tweens. Durations are seconds of game time; a duration shorter
/// than the frame completes on the tween's first update. A null target makes an inactive handle.
class Tweens {
 public:
  // --- Position (end in world units; world or parent space) ---
  static Tween Move(Object* target, const glm::vec3& end, float duration, bool snapping = false);
  static Tween MoveLocal(Object* target, const glm::vec3& end, float duration, bool snapping = false);

  // --- Rotation (end as Euler angles in degrees, applied Z, X, Y) ---
  /// World orientation. Relative: turns by the angles about the object's own axes,
  /// rot(t) = start * QuatFromEuler(amount * eased t) in FastBeyond360 mode.
  static Tween Rotate(Object* target, const glm::vec3& endDegrees, float duration,
                      RotateMode mode = RotateMode::Fast);
  /// Local orientation; relative as for Rotate, about the object's own axes.
  static Tween RotateLocal(Object* target, const glm::vec3& endDegrees, float duration,
                           RotateMode mode = RotateMode::Fast);

  // --- Scale ---
  static Tween ScaleLocal(Object* target, const glm::vec3& end, float duration);

  // --- Shakes (of local position / local scale; end exactly on the start value) ---
  /// `vibrato` changes of direction per second (at least two points in all), each a random
  /// direction within `randomness` degrees (0..180) of the reverse of the previous one, at
  /// distance `strength` from the start, falling linearly to 0 over the duration when fadeOut.
  static Tween ShakePosition(Object* target, float duration, float strength = 1.0f,
                             int vibrato = 10, float randomness = 90.0f, bool snapping = false,
                             bool fadeOut = true);
  static Tween ShakeScale(Object* target, float duration, float strength = 1.0f, int vibrato = 10,
                          float randomness = 90.0f, bool fadeOut = true);

  // --- By target ---
  /// Stops every tween of target where it stands, without completing. Returns how many.
  static int Kill(const Object* target);
  /// Active tweens of target (delayed and not yet started ones included).
  static int Count(const Object* target);
  /// Active tweens of every target.
  static int Total();
  /// Seconds of game time the first live tween of target has run (delay included); false when
  /// it has none. A replay puts an endless tween (the cylinder's turn) back where its run had it.
  static bool Elapsed(const Object* target, double& seconds);
  static bool SetElapsed(const Object* target, double seconds);

  // --- For the main loop ---
  /// Advances every tween by scaledDeltaSeconds of game time (frame phase 5).
  static void Update(float scaledDeltaSeconds);
  /// Drops every tween without callbacks (scene switch, tests).
  static void Clear();
};

}  // namespace eng
