#pragma once
// A rectangle of the UI: lower-left corner and size. Screen rectangles are in pixels of the
// render target with the origin at the bottom-left, like pointer positions.
#include <glm/glm.hpp>

namespace eng {

struct UiRect {
  float x = 0.0f;  ///< left edge
  float y = 0.0f;  ///< bottom edge
  float w = 0.0f;  ///< width
  float h = 0.0f;  ///< height

  glm::vec2 Min() const { return {x, y}; }
  glm::vec2 Max() const { return {x + w, y + h}; }
  glm::vec2 Size() const { return {w, h}; }
  glm::vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  /// Edges included, so a tap on the border counts.
  bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  bool operator==(const UiRect&) const = default;
};

}  // namespace eng
