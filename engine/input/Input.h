#pragma once
// The primary pointer (mouse or first touch) and the back key, as the game reads them in a
// frame. The platform backend or the scenario runner feeds it before the frame runs.
#include <glm/glm.hpp>

namespace eng {

class Input {
 public:
  /// The primary pointer went down in this frame (a tap begins) and no UI control took it:
  /// what the play field reads.
  static bool PointerDown();
  /// The pointer went down in this frame, taken by a control or not (what the UI reads).
  static bool PointerDownAny();
  /// The primary pointer went up in this frame.
  static bool PointerUp();
  /// The primary pointer is held down.
  static bool PointerHeld();
  /// Pointer position in screen pixels, origin at the bottom-left (as the game's screen
  /// points are written), of the render target.
  static glm::vec2 PointerPosition();
  /// The back key (Escape, Backspace, Android back, a pad's B or Back) went down in this frame.
  static bool BackKeyDown();
  /// Takes this frame's back key for itself (a modal overlay of the engine): true when it went
  /// down, and the rest of the frame no longer sees it.
  static bool TakeBackKey();

  // --- Keyboard and game pad (no pointer) ---
  /// The tap button (Space, Enter, a pad's A) went down / came up in this frame. The UI turns it
  /// into a press of the focused control, or into a tap on the play field when none is shown.
  static bool ConfirmDown();
  static bool ConfirmUp();
  /// A menu direction pressed in this frame (arrow keys, d-pad, left stick): x right, y up, each
  /// -1, 0 or 1; (0, 0) when none.
  static glm::ivec2 NavigateDown();

  // --- For the backend and the scenario runner ---
  /// Clears this-frame edges; call once at the start of every frame, before feeding events.
  static void BeginFrame();
  static void FeedPointerDown(glm::vec2 position);
  static void FeedPointerUp(glm::vec2 position);
  static void FeedPointerMove(glm::vec2 position);
  static void FeedBackKey();
  static void FeedConfirm(bool down);
  static void FeedNavigate(glm::ivec2 direction);
  /// A UI control or overlay took this frame's tap: PointerDown reads false for the rest of
  /// the frame, so the tap reaches nothing beneath the control.
  static void TakePointer();
  /// Everything released (focus lost, restart, tests).
  static void Reset();
};

}  // namespace eng
