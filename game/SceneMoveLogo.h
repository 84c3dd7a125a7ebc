#pragma once
// The logo scene's one component: drops the logo's coin with an elastic wobble, notes that the
// logo has run, and two seconds later replaces the logo scene with the play scene.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class SceneMoveLogo : public eng::Component {
  ENG_COMPONENT(SceneMoveLogo)

  eng::ObjectRef CoinObj;  ///< the coin of the logo (scene)
  float CoinPos_x = 0.0f;  ///< the coin's starting x, world units
  float CoinPos_y = 0.0f;  ///< the coin's starting y: its scene height raised by 0.5

  void Start() override;
  /// Loads the scene "Play" (called by name 2 s after the start).
  void SceneMove();
};
