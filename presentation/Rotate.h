#pragma once
// Turns its object about its own axes every time the component is switched on: a swing
// (OK_PingPong), an endless spin (OK_360) or one bouncing turn (OK_Hammer). The first flag set
// in that order decides; with none set nothing moves. Switching off stops every tween of the
// object where it stands; the next switch-on turns from the pose the object had when first
// switched on, so a swing hidden half-way and shown again does not drift.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

class Rotate : public eng::Component {
  ENG_COMPONENT(Rotate)

  bool OK_PingPong = false;  ///< swing: ease-in-out cubic, endless yoyo
  bool OK_360 = false;       ///< spin: linear, endless restart
  bool OK_Hammer = false;    ///< one turn with an ease-out bounce
  float Num_X = 0.0f;        ///< degrees to add about the object's own axes
  float Num_Y = 0.0f;
  float Num_Z = 0.0f;
  float Num_speed = 10.0f;   ///< seconds of game time for one turn
  float Num_delay = 0.0f;    ///< seconds of game time before the first turn

  void OnEnable() override;
  void OnDisable() override;

 private:
  glm::quat ownRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool ownRotationKnown_ = false;
};
