#pragma once
// Banks its object with the ball's direction of travel: in Gameplay, while the pointer is held
// or the touch lock is on, to -10 or +10 degrees about world Z; level in every other state.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class BallControl;

class AirplaneRotate : public eng::Component {
  ENG_COMPONENT(AirplaneRotate)

  eng::Ref<BallControl> ball;  ///< the ball whose direction sets the bank (scene)

  /// Bank angle, degrees about world Z.
  static constexpr float kBank = 10.0f;

  void Update() override;
};
