#pragma once
// The player's ball: taps throw it sideways, contacts crash it, hop it or collect coins, and
// its audio source plays every sound effect of the game. Runs after the game manager (order
// -50 against the manager's -100): its set-up puts on the skin the manager has just read.
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class AudioSource;
class AudioClip;
class Rigidbody;
}  // namespace eng

class GameMnger;

class BallControl : public eng::Component {
  ENG_COMPONENT(BallControl)

  // --- Fields, in declaration order (scene-wired ones marked) ---
  eng::Ref<GameMnger> GM;                        ///< the game manager (scene)
  eng::Ref<eng::AudioSource> AS;                 ///< the sound-effect source (scene)
  std::vector<eng::Asset<eng::AudioClip>> Sound; ///< effect clips by index, at least nine (scene)
  eng::Ref<eng::Rigidbody> rigid_Ball;           ///< the ball's body (scene)
  bool B_Leftmove = false;                       ///< next throw goes along -right when true
  int Num_MoveSpeed = 0;                         ///< throw force, newtons; 180 once started
  eng::ObjectRef OBJ_CurrentBall;                ///< the skin object on the ball now
  std::vector<eng::ObjectRef> Skins;             ///< skin objects by skin number (scene)
  eng::ObjectRef OBJ_SkinsList;                  ///< where unused skins are parked (scene)

  /// The ball's start pose: world position (0, kStartY, kStartZ), identity rotation.
  static constexpr float kStartY = -0.182f;
  static constexpr float kStartZ = -6.52f;

  // --- Callbacks ---
  /// Set-up: throw force 180, the selected skin swapped onto the ball.
  void Start() override;
  /// Tap check: a tap in Gameplay with the touch lock off throws the ball.
  void Update() override;
  /// Crash check: solid contact with "Coll" or "BigColl".
  void OnCollisionEnter(const eng::Contact& contact) override;
  /// Jump check ("JumpTrigger", any state) and coin check ("Coin", Gameplay only).
  void OnTriggerEnter(const eng::Contact& contact) override;

  // --- Operations ---
  /// Plays effect Nem from the start on AS; a new effect cuts the one playing.
  void SoundPlay(int Nem);
  /// The sideways throw: velocity to zero, then a force of Num_MoveSpeed along +right or
  /// -right for the next physics step; directions alternate.
  void BallMovingl();
  /// Back to the road after a hop: (x, -0.182, -6.52), x unchanged.
  void BallPosReset();
  /// Drops the ball into the pit: world position to (0, -3, 0) in 1.5 s, out-bounce.
  void JumpDown();
  /// Switches off the coin pickup effect.
  void EffectHide();

 private:
  eng::Rigidbody* Body() const;
  /// Switches an effect object off and on again at the ball, so it plays from the start there.
  void ReplayEffectAtBall(const eng::ObjectRef& effect, bool offFirst);
};
