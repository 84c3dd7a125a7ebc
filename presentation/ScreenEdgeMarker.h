#pragma once
// Places its object on the edge of the camera's view (the world +x side) at a given depth, for the screen
// the game runs on. The game manager reads its world x to lay the upper menus out for tall or
// wide screens: on a 9:16 screen it sits at x = 0.4 (offset 0); taller screens pull it in.
#include "engine/core/Component.h"

class ScreenEdgeMarker : public eng::Component {
  ENG_COMPONENT(ScreenEdgeMarker)

  float verticalFov = 60.0f;  ///< the camera's vertical field of view, degrees
  float depth = 0.0f;         ///< distance in front of the camera; 0 = where a 9:16 edge is at x 0.4

  void Awake() override;
};
