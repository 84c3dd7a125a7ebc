#pragma once
// The layout box of a UI object: where its rectangle sits inside the parent's rectangle.
//
//   anchor rectangle = parent rect spanned from anchorMin to anchorMax (fractions 0..1)
//   own size         = anchor rectangle's size + size
//   pivot point      = the point of the anchor rectangle at the pivot's fractions
//                      + the object's LOCAL POSITION (x, y; reference units)
//   own rect         = placed so that its pivot (fractions of its own size) is on that point
//
// So moving the object's local position moves the box, as the game's layout code expects.
// The object's local scale and rotation act about the pivot. A UI object with no LayoutBox
// fills its parent's rectangle (offset by its local position).
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace eng {

class LayoutBox : public Component {
  ENG_COMPONENT(LayoutBox)

  // --- Fields ---
  glm::vec2 anchorMin{0.5f, 0.5f};  ///< "anchorMin", fractions of the parent rect
  glm::vec2 anchorMax{0.5f, 0.5f};  ///< "anchorMax", fractions of the parent rect
  glm::vec2 pivot{0.5f, 0.5f};      ///< "pivot", fractions of the own rect
  glm::vec2 size{100.0f, 100.0f};   ///< "size", reference units added to the anchor rect's size

  /// "anchoredPosition": the object's local x, y (the pivot's offset from its anchor point).
  glm::vec2 AnchoredPosition() const;
  void SetAnchoredPosition(glm::vec2 p);
};

}  // namespace eng
