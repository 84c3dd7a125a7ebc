#pragma once
// Keeps its object at another object's world position plus an offset (its rotation is left
// alone). The banking rig follows the ball with it across the road and through hops.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class FollowObject : public eng::Component {
  ENG_COMPONENT(FollowObject)

  eng::ObjectRef target;     ///< what to follow (scene); nothing happens while it is empty
  glm::vec3 offset{0.0f};    ///< world offset from the target's position

  void Start() override;
  void Update() override;
};
