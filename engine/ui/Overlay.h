#pragma once
// A tap blocker: swallows every tap that lands in its object's rectangle, so nothing beneath
// it (earlier in the hierarchy) is pressed. Put it on a plain child of the canvas (or give it
// a stretched LayoutBox) to lock the whole screen; add an Image to the same object to dim it.
#include "engine/core/Component.h"

namespace eng {

class Overlay : public Component {
  ENG_COMPONENT(Overlay)

 public:
  /// "blocksPlayField": a tap it swallows is hidden from the play field too (true); false for
  /// a lock that only keeps the menus beneath it from being pressed.
  bool blocksPlayField = true;
};

}  // namespace eng
