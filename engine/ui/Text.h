#pragma once
// A text in its object's rectangle. Any Unicode the font covers (Hangul included); lines break
// at "\n" and, with wrap on, at word gaps that pass the rectangle's width. The text may run
// past the rectangle's top or bottom (nothing is clipped).
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/TextAnchor.h"

namespace eng {

class Text : public Component {
  ENG_COMPONENT(Text)

  // --- Fields ---
  std::string text;                                ///< "text", UTF-8
  int fontSize = 14;                               ///< "fontSize", reference units (scaled with the canvas)
  glm::vec4 color{0.2f, 0.2f, 0.2f, 1.0f};         ///< "color", RGBA 0..1
  TextAnchor alignment = TextAnchor::UpperLeft;    ///< "alignment"
  bool bold = false;                               ///< "bold"
  bool wrap = true;                                ///< "wrap": break lines at the rectangle's width
};

}  // namespace eng
