#pragma once
// A soft shadow on the road under a moving object: it keeps to the road (its own height and
// depth) while following the target across it, and shrinks and fades as the target rises off
// the road in a hop. Drawn with its target between physics steps.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class BlobShadow : public eng::Component {
  ENG_COMPONENT(BlobShadow)

  eng::ObjectRef target;  ///< what casts it (scene)
  float Fade = 0.35f;     ///< per world unit of height: size and strength fall as 1 / (1 + Fade h)

  void Start() override;
  void Update() override;

 private:
  glm::vec3 offset_{0.0f};  // from the target at rest
  glm::vec3 scale_{1.0f};
  float restY_ = 0.0f;
};
