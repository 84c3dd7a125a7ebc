#pragma once
// An endless pulse of its object's size, from where it stands to that plus Num_Scale on each
// axis and back, begun every time the component is switched on. Switching off stops every
// tween of the object at its current size.
#include "engine/core/Component.h"

class Scale : public eng::Component {
  ENG_COMPONENT(Scale)

  float Num_Scale = 0.0f;  ///< added to the local scale on each axis
  float Num_speed = 1.0f;  ///< seconds of game time for one leg

  void OnEnable() override;
  void OnDisable() override;
};
