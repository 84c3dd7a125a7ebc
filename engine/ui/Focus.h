#pragma once
// Menus without a pointer: the keyboard's and the pad's focus. Arrow keys, the d-pad and the
// stick move a visible focus between the controls on screen; the tap button (Space, Enter, A)
// presses the focused control. When no control is on screen (a run), the tap button is a tap
// on the play field, the same as a touch.
//
// Rules: only a control that was focused in an earlier frame can be pressed, so a tap button
// that brings the focus up (or lands on a menu that just opened) only shows it. Touch or mouse
// hides the focus again. A control can be focused when it is shown, enabled, interactable and
// not covered at its centre by another control or an overlay.
//
// Update phase, before Ui::Update. Works headless. Main thread only.
#include <optional>

#include "engine/ui/UiRect.h"

namespace eng {

class Button;
class Scene;

class UiFocus {
 public:
  /// Reads this frame's tap button and directions from eng::Input and acts on them.
  static void Update(Scene& scene);
  /// The focused control while the focus is shown; nullptr otherwise.
  static Button* Focused();
  /// Its rectangle in screen pixels, for drawing the focus mark.
  static std::optional<UiRect> FocusedRect();
  /// Forgets the focus (restart, scene switch, tests).
  static void Reset();
};

}  // namespace eng
