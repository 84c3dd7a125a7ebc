#pragma once
// Internal to engine/ui: the layout walk shared by taps, focus, drawing and ScreenRect.
//
// Each UI object gets a frame: a 2D affine map from its own space (origin at its pivot,
// reference units) to its canvas's space (origin at the screen's bottom-left, reference
// units), and its rectangle in its own space. Canvas space times the canvas scale is pixels.
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/UiRect.h"

namespace eng {

class Button;
class Object;
class Scene;
class Canvas;

namespace ui {

struct Frame {
  glm::mat2 m{1.0f};   ///< own space to canvas space: linear part (rotation, scale)
  glm::vec2 t{0.0f};   ///< ... and translation (the pivot in canvas space)
  UiRect rect;         ///< the object's rectangle in its own space
  float scale = 1.0f;  ///< pixels per reference unit of the canvas

  /// A point of own space in screen pixels.
  glm::vec2 ToScreen(glm::vec2 p) const { return (m * p + t) * scale; }
  /// A screen pixel in own space; false when the map cannot be inverted (a zero scale).
  bool FromScreen(glm::vec2 px, glm::vec2& out) const;
  /// True when the map only translates (text can then snap to whole pixels).
  bool IsTranslation() const;
  /// The rectangle's corners in screen pixels: lower-left, lower-right, upper-right, upper-left.
  void Corners(const UiRect& r, glm::vec2 out[4]) const;
  /// Bounding box of the rectangle in screen pixels.
  UiRect ScreenBounds() const;
};

/// The frame of a canvas object: the whole screen.
Frame CanvasFrame(const Canvas& canvas);
/// The frame of a child inside its parent's frame (its LayoutBox, local position, rotation, scale).
Frame ChildFrame(const Object& child, const Frame& parent);

/// Visits every active UI object of the scene in draw order (pre-order, children after their
/// parent, later siblings later). Templates and inactive subtrees are skipped.
void Walk(const Scene& scene, const std::function<void(Object&, const Frame&)>& visit);

/// The frame of any object below a canvas; false when there is none.
bool FrameOf(const Object& object, Frame& out);

/// Something shown that takes taps: a control, or an overlay that only swallows them.
struct Target {
  Button* button = nullptr;  ///< the object's first enabled control; nullptr for an overlay
  Frame frame;
  bool hidesTap = true;  ///< the play field does not see a tap it takes
};

/// Every target of the scene in draw order (the walk's order).
std::vector<Target> CollectTargets(const Scene& scene);
/// The last target in draw order under the pixel: the one on top; nullptr over none.
const Target* TopmostAt(const std::vector<Target>& targets, glm::vec2 px);

}  // namespace ui
}  // namespace eng

#include <vector>

namespace eng::ui {

/// The filled part of a Radial360 image, as the outline of a fan around the centre (0.5, 0.5)
/// in unit-square coordinates (y up): triangles are (centre, p[i], p[i+1]). Empty for fill 0.
/// origin: 0 bottom, 1 right, 2 top, 3 left.
std::vector<glm::vec2> RadialFillOutline(float fill, int origin, bool clockwise);

}  // namespace eng::ui
