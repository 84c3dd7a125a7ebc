#pragma once
// A coloured rectangle, optionally textured, optionally drawn only in part (fill): a radial
// sweep for countdown rings or a horizontal wipe.
#include <glm/glm.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/ui/Sprite.h"

namespace eng {

enum class FillMethod { None, Radial360, Horizontal };

class Image : public Component {
  ENG_COMPONENT(Image)

  // --- Fields ---
  glm::vec4 color{1.0f};            ///< "color", multiplies the texture (RGBA 0..1)
  Asset<Sprite> texture;            ///< "texture", none draws the plain colour
  FillMethod fillMethod = FillMethod::None;  ///< "fillMethod": None, Radial360, Horizontal
  /// "fillOrigin": Radial360 0 bottom, 1 right, 2 top, 3 left; Horizontal 0 left, 1 right.
  int fillOrigin = 0;
  bool clockwise = true;            ///< "clockwise": direction of the radial sweep

  /// "fill": the drawn part, 0..1 (default 1); values outside are held at the nearer end.
  float Fill() const { return fill_; }
  void SetFill(float amount);

 private:
  float fill_ = 1.0f;
};

}  // namespace eng

ENG_ENUM(eng::FillMethod, "None", "Radial360", "Horizontal")
