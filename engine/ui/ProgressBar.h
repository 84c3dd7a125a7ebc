#pragma once
// A horizontal bar: a background over the whole rectangle and a fill from the left edge that
// covers value / max of it. The value is held inside [0, max].
#include <glm/glm.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/ui/Sprite.h"

namespace eng {

class ProgressBar : public Component {
  ENG_COMPONENT(ProgressBar)

  // --- Fields ---
  glm::vec4 backgroundColor{0.25f, 0.25f, 0.25f, 1.0f};  ///< "backgroundColor"
  glm::vec4 fillColor{1.0f};                              ///< "fillColor"
  Asset<Sprite> backgroundTexture;                        ///< "backgroundTexture", optional
  Asset<Sprite> fillTexture;                              ///< "fillTexture", optional

  /// "min": always 0.
  float Min() const { return 0.0f; }
  /// "max" (default 1); below 0 counts as 0. The value is held inside the new range.
  float Max() const { return max_; }
  void SetMax(float max);
  /// "value" (default 0), held inside [0, max].
  float Value() const { return value_; }
  void SetValue(float value);
  /// value / max, 0 when max is 0.
  float Fraction() const;

 private:
  float max_ = 1.0f;
  float value_ = 0.0f;
};

}  // namespace eng
