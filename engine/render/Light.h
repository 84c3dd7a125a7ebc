#pragma once
// The scene's directional light: it shines along its object's +z. The first live light of a
// scene lights every lit material; without one, lit surfaces show their ambient colour only.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace eng {

class Scene;

class Light : public Component {
  ENG_COMPONENT(Light)

  /// "color": colour of the light (white).
  glm::vec4 color{1.0f};
  /// "intensity": multiplier of the colour (1).
  float intensity = 1.0f;
  /// "ambientColor": light that reaches every surface from all sides (soft grey-blue).
  glm::vec4 ambientColor{0.45f, 0.47f, 0.52f, 1.0f};

  /// World direction the light travels in (the object's forward axis).
  glm::vec3 Direction() const;
  /// The first live light of a scene, or nullptr.
  static Light* Of(const Scene& scene);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace eng
