#pragma once
// An endless pulse of its object's size, from its own size to that plus Num_Scale on each axis
// and back, begun every time the component is switched on. Its own size is the one it had when
// first switched on: a pulse switched off half-way and on again starts from there, so a control
// hidden and shown again never grows. Switching off stops every tween of the object at its
// current size.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

class Scale : public eng::Component {
  ENG_COMPONENT(Scale)

  float Num_Scale = 0.0f;  ///< added to the local scale on each axis
  float Num_speed = 1.0f;  ///< seconds of game time for one leg

  void OnEnable() override;
  void OnDisable() override;

 private:
  glm::vec3 ownScale_{1.0f};
  bool ownScaleKnown_ = false;
};
