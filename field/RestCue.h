#pragma once
// Arrows either side of the ball while it sits still on the road in a run: after a hop lands it,
// or before the first throw. A ball at rest then reads as waiting for a tap, not as a game that
// has stalled. The arrows breathe outwards and back while they show.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class BallControl;
class GameMnger;

class RestCue : public eng::Component {
  ENG_COMPONENT(RestCue)

  eng::Ref<GameMnger> GM;        ///< the game manager (scene)
  eng::Ref<BallControl> ball;    ///< the ball (scene)
  eng::ObjectRef OBJ_ArrowL;     ///< the arrow on the ball's left (scene)
  eng::ObjectRef OBJ_ArrowR;     ///< the arrow on its right (scene)
  float Num_Delay = 0.2f;        ///< seconds of game time at rest before the arrows show
  float Num_Swing = 0.08f;       ///< how far the arrows breathe outwards, world units

  void Start() override;
  void Update() override;

  /// Whether the arrows show now.
  bool Showing() const { return showing_; }

 private:
  void Show(bool on);
  float still_ = 0.0f;
  float phase_ = 0.0f;
  bool showing_ = true;  // so the first Show(false) hides them
  float baseL_ = 0.0f, baseR_ = 0.0f;
};
