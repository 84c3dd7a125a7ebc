#pragma once
// A fence trigger at one edge of the road: the ball entering it is thrown back across, and taps
// are locked out for 0.1 s so a tap that lands with the bounce cannot send it straight back.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class BallControl;
class GameMnger;

class ColliderFence : public eng::Component {
  ENG_COMPONENT(ColliderFence)

  eng::Ref<BallControl> Bc;  ///< the ball (scene)
  eng::Ref<GameMnger> GM;    ///< the game manager (scene)

  /// Seconds of game time the taps stay locked after a bounce.
  static constexpr float kTouchLock = 0.1f;

  /// Fence check: the ball (layer "Ball") entering in any state but Gameover bounces back.
  void OnTriggerEnter(const eng::Contact& contact) override;
  /// Ends the touch lock (delayed call 0.1 s after a bounce).
  void TouchDelay();
};
