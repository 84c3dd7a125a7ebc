#pragma once
// The immediate-mode overlay: labels asked for during the draw phase (from Component::OnGUI)
// are drawn over everything else by the next Ui::Draw, then forgotten.
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/TextAnchor.h"

namespace eng {

/// A rectangle in screen pixels with the origin at the TOP-left (y grows downwards).
struct GuiRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

/// How a label looks.
struct GuiStyle {
  TextAnchor alignment = TextAnchor::UpperLeft;  ///< placement inside the rectangle
  int fontSize = 14;                             ///< pixels (not scaled by any canvas)
  glm::vec4 color{1.0f};                         ///< RGBA 0..1
  bool bold = false;
};

class Gui {
 public:
  /// Queues one line (or lines, at "\n") of text; nothing is clipped or wrapped.
  static void Label(const GuiRect& rect, std::string_view text, const GuiStyle& style);

  // --- For the UI module ---
  struct QueuedLabel;
  /// Labels queued since the last Clear, oldest first.
  static const std::vector<QueuedLabel>& Queued();
  static void Clear();
};

struct Gui::QueuedLabel {
  GuiRect rect;
  std::string text;
  GuiStyle style;
};

}  // namespace eng
