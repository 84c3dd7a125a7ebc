#pragma once
// Removes its object once the particle effect on the same object has played out (its duration
// in seconds of game time, counted from when the component starts).
#include "engine/core/Component.h"

class DestroyParticles : public eng::Component {
  ENG_COMPONENT(DestroyParticles)

  void Start() override;
};
