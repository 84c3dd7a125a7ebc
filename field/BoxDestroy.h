#pragma once
// The removal zone: whatever leaves its trigger volume is destroyed, except the ball (layer
// "Ball"). Boxes, coins and jump volumes go once the cylinder has carried them past the ball.
#include "engine/core/Component.h"

class BoxDestroy : public eng::Component {
  ENG_COMPONENT(BoxDestroy)

  void OnTriggerExit(const eng::Contact& contact) override;
};
