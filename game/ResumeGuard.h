#pragma once
// Holds a run after the window comes back from losing its focus: the game's clock stands still
// and a "tap to resume" screen covers the field until the player taps it. That tap only
// resumes; the ball never sees it. Nothing happens outside a run.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class GameMnger;

class ResumeGuard : public eng::Component {
  ENG_COMPONENT(ResumeGuard)

  // --- Fields ---
  eng::Ref<GameMnger> GM;   ///< the game manager (scene)
  eng::ObjectRef OBJ_Hold;  ///< the covering screen, with an Overlay that swallows its tap (scene)

  /// True while a run is held.
  bool Holding() const { return holding_; }

  // --- Callbacks ---
  void OnApplicationPause(bool paused) override;
  /// The first tap while holding resumes the run.
  void Update() override;
  /// A held run is released when the guard goes (scene end).
  void OnDisable() override;

  /// Holds the run / lets it go on (a replay does both at the frames its run had them).
  void Hold();
  void Release();

 private:
  bool holding_ = false;
  uint64_t heldAfterFrame_ = 0;  // the last frame before the hold
};
