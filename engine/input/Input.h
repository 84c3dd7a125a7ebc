#pragma once
// The primary pointer (mouse or first touch) and the back key, as the game reads them in a
// frame. The platform backend or the scenario runner feeds it before the frame runs.
#include <glm/glm.hpp>

namespace eng {

class Input {
 public:
  /// The primary pointer went down in this frame (a tap begins).
  static bool PointerDown();
  /// The primary pointer went up in this frame.
  static bool PointerUp();
  /// The primary pointer is held down.
  static bool PointerHeld();
  /// Pointer position in screen pixels, origin at the bottom-left (as the game's screen
  /// points are written), of the render target.
  static glm::vec2 PointerPosition();
  /// The back key (Escape, Android back) went down in this frame.
  static bool BackKeyDown();
  /// Takes this frame's back key for itself (a modal overlay of the engine): true when it went
  /// down, and the rest of the frame no longer sees it.
  static bool TakeBackKey();

  // --- For the backend and the scenario runner ---
  /// Clears this-frame edges; call once at the start of every frame, before feeding events.
  static void BeginFrame();
  static void FeedPointerDown(glm::vec2 position);
  static void FeedPointerUp(glm::vec2 position);
  static void FeedPointerMove(glm::vec2 position);
  static void FeedBackKey();
  /// Everything released (focus lost, restart, tests).
  static void Reset();
};

}  // namespace eng
