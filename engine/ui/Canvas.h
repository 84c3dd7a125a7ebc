#pragma once
// The root of a UI tree. Everything below a Canvas is laid out in reference units (a 720 x 1280
// portrait screen) and scaled to the real screen. The default matches the width: in portrait
// the width is the tight side, so every row fits on any phone and a taller screen simply has
// more height for the anchors to spread into.
#include <glm/glm.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng {

class AudioSource;
class AudioClip;

class Canvas : public Component {
  ENG_COMPONENT(Canvas)

  // --- Fields ---
  float referenceWidth = 720.0f;    ///< "referenceWidth", reference units
  float referenceHeight = 1280.0f;  ///< "referenceHeight", reference units
  /// "matchWidthOrHeight": 0 scales by width (default), 1 by height; between blends the two
  /// on a log scale.
  float matchWidthOrHeight = 0.0f;
  /// "expand": the whole reference rectangle always fits on the screen, scaled by the tighter
  /// side (matchWidthOrHeight is then unused). A portrait layout keeps its full height on a wide
  /// or landscape screen instead of being squeezed, and spreads into the extra height of a tall
  /// one.
  bool expand = false;
  /// "clickSource", "clickClip": every completed tap on a button under this canvas plays the
  /// clip on the source (none: taps are silent). The source's mute silences the clicks too.
  Ref<AudioSource> clickSource;
  Asset<AudioClip> clickClip;

  // --- Screen (shared by every canvas; the app calls it, Ui::SetScreenSize does the same) ---
  /// Size of the render target in pixels (720 x 1280 until set).
  static void SetScreenSize(int width, int height);
  static glm::ivec2 ScreenSize();

  /// Screen pixels per reference unit on the current screen.
  float Scale() const;
  /// The canvas rectangle's size in reference units (the screen divided by Scale()).
  glm::vec2 Size() const;
};

}  // namespace eng
