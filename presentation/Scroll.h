#pragma once
// Scrolls the main texture of its object's renderer: every frame the offset of the renderer's
// own copy of its material is (game time x ScrollSpeed, 0), so it runs with the time scale and
// stands still while the game clock does.
#include "engine/core/Component.h"

class scroll : public eng::Component {
  ENG_COMPONENT(scroll)

  float ScrollSpeed = 0.1f;  ///< texture offset per second of game time

  void Update() override;
};
