#pragma once
// The tap guide's picture: a routine begun when the component first starts flips it to 180
// degrees about z 0.4 s later and back to upright 0.6 s after that, then again every 0.6 s
// plus one frame. Switching the component off ends the routine for good.
#include "engine/core/Component.h"
#include "engine/time/Routine.h"

class PlayGuide : public eng::Component {
  ENG_COMPONENT(PlayGuide)

  void Start() override;

 private:
  eng::Routine Flip();
};
