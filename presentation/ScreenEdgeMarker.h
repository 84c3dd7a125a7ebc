#pragma once
// Places its object on the edge of the camera's view (the world +x side) at a given depth, for the screen
// the game runs on or for a fixed aspect. The game manager reads its world x to lay the upper
// menus out for tall or wide screens: on a 9:16 screen it sits at x = 0.4 (offset 0); taller
// screens pull it in. A menu whose anchors already fit every screen measures a fixed 9:16 edge,
// so the offset stays 0.
#include "engine/core/Component.h"

class ScreenEdgeMarker : public eng::Component {
  ENG_COMPONENT(ScreenEdgeMarker)

  float verticalFov = 60.0f;  ///< the camera's vertical field of view, degrees
  float depth = 0.0f;         ///< distance in front of the camera; 0 = where a 9:16 edge is at x 0.4
  float aspect = 0.0f;        ///< width / height of the view measured; 0 = the screen's

  void Awake() override;
};
