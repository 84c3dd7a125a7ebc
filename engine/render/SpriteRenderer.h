#pragma once
// A textured quad in world space, centred on its object and turned to face the camera
// (or lying in its object's XY plane when billboard is off). Alpha-blended after the opaque
// surfaces. The component's enabled flag shows and hides it.
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace eng {

class SpriteRenderer : public Component {
  ENG_COMPONENT(SpriteRenderer)

  /// "texture": the picture (a plain white quad when none).
  Asset<Texture> texture;
  /// "color": tint and opacity, multiplied with the texture (white).
  glm::vec4 color{1.0f};
  /// "size": width and height in world units, times the object's scale (1, 1).
  glm::vec2 size{1.0f};
  /// "billboard": face the camera (true) or follow the object's rotation.
  bool billboard = true;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace eng
