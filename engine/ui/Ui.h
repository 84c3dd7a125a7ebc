#pragma once
// The UI module's entry points: layout, taps, drawing. Everything below an object with a
// Canvas is UI; it draws in hierarchy order (parents under children, later siblings on top),
// and inactive objects neither draw nor take taps.
//
//   Update phase:  Ui::Update(scene)               taps to buttons (works headless)
//   Draw phase:    Component::OnGUI on live components (Gui::Label queues overlay text), then
//                  Ui::Draw(scene, w, h)            widgets, then the overlay text on top
//
// Layout needs no GL and no fonts. Drawing needs a current GLES 3.0 context and a font with
// Hangul (found through fontconfig); Ui::InitGraphics says, once, whether both are there.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/UiRect.h"

namespace eng {

class Object;
class Scene;

/// Registers Canvas, LayoutBox, Text, Image, ProgressBar, Button, Overlay and the sprite loader.
void RegisterUiComponents();

class Ui {
 public:
  /// The render target's size in pixels (same as Canvas::SetScreenSize).
  static void SetScreenSize(int width, int height);

  /// Resolves this frame's taps from eng::Input: a button is called when the pointer went down
  /// and came up on it with no other button or overlay on top. Call once per frame.
  static void Update(Scene& scene);
  /// This frame's pointer-down landed on a button or an overlay.
  static bool TapTaken();
  /// Forgets a press in progress (restart, scene switch, tests).
  static void ResetInput();

  /// Rectangle of a UI object in screen pixels (origin bottom-left; the bounding box when it
  /// is rotated); nothing when the object is not below a canvas.
  static std::optional<UiRect> ScreenRect(const Object& object);

  /// Wires every button of the scene (active or not); false with one line per miswired button.
  static bool CheckScene(Scene& scene, std::vector<std::string>& errors);

  /// Compiles the shader and finds the font; needs a current GLES 3.0 context. False (and the
  /// reason, also logged) when either fails: the app then exits non-zero. Draw calls it itself
  /// the first time if the app has not.
  static bool InitGraphics(std::string& error);
  /// Starts finding the font on a thread of its own, ahead of InitGraphics (no GL needed).
  static void PrefetchFont();
  /// Lays this frame's UI out ahead of the scene under it and adds the quads (four clip-space
  /// corners each) that opaque images will cover whole; the next Draw draws what was laid out.
  static void Prepare(Scene& scene, int targetWidth, int targetHeight, std::vector<glm::vec2>& occluders);
  /// Draws every canvas and then the queued overlay labels into the bound render target (as
  /// Prepare laid them out, if it ran this frame).
  static void Draw(Scene& scene, int targetWidth, int targetHeight);
  /// Calls OnGUI on every live component of the scene (the draw phase's overlay pass).
  static void RunOnGUI(Scene& scene);
  /// Frees textures, buffers, the shader and the fonts; call while the context is still current.
  static void ShutdownGraphics();
};

}  // namespace eng
