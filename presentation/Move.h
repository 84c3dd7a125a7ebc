#pragma once
// An endless back-and-forth move of its object's local position, set up once when the
// component first starts. Switching the component (or its object) off stops every tween of the
// object where it stands; switching it on again does not start the move again.
#include "engine/core/Component.h"

class Move : public eng::Component {
  ENG_COMPONENT(Move)

  float Num_X = 0.0f;      ///< offset of the move, parent units
  float Num_Y = 0.0f;
  float Num_Z = 0.0f;
  float Num_speed = 0.0f;  ///< seconds of game time for one leg
  float Num_delay = 0.0f;  ///< seconds of game time before the first leg
  bool OK_OutQuart = false;  ///< ease-out quart instead of linear

  void Start() override;
  void OnDisable() override;
};
