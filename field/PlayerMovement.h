#pragma once
// Touch steering, self-contained (no other part of the game uses it): while the pointer is held
// the object slides towards the point of the field under the finger, at most Damping units a
// frame, and every frame it advances along world +z by SpeedOfTheBall. Both steps are per frame.
#include "engine/core/Component.h"

class PlayerMovement : public eng::Component {
  ENG_COMPONENT(PlayerMovement)

  float SpeedOfTheBall = 0.0f;  ///< forward step factor per frame, clamped to 0..1 (scene)
  float Damping = 0.2f;         ///< largest sideways step per frame, world units

  void Update() override;
};
