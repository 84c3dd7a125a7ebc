#pragma once
// The player's ball: taps throw it sideways, contacts crash it, hop it or collect coins, and
// its audio source plays every sound effect of the game.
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

  eng::Ref<GameMnger> GM;                        ///< the game manager (scene)
  eng::Ref<eng::AudioSource> AS;                 ///< the sound-effect source (scene)
  std::vector<eng::Asset<eng::AudioClip>> Sound; ///< effect clips by index (scene)
  eng::Ref<eng::Rigidbody> rigid_Ball;           ///< the ball's body (scene)
  bool B_Leftmove = false;                       ///< next throw goes along -right when true
  int Num_MoveSpeed = 0;                         ///< throw force; 180 once started
  eng::ObjectRef OBJ_CurrentBall;                ///< the skin object on the ball now
  std::vector<eng::ObjectRef> Skins;             ///< skin objects by skin number (scene)
  eng::ObjectRef OBJ_SkinsList;                  ///< where unused skins are parked (scene)

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const eng::Contact& contact) override;
  void OnTriggerEnter(const eng::Contact& contact) override;

  /// Plays effect Nem from the start on AS; a new effect cuts the one playing.
  void SoundPlay(int Nem);
  /// The sideways throw; directions alternate.
  void BallMovingl();
  /// Back to the road after a hop: (x, -0.182, -6.52), x unchanged.
  void BallPosReset();
  /// Drops the ball into the pit: world position to (0, -3, 0) in 1.5 s, out-bounce.
  void JumpDown();
  /// Switches off the coin pickup effect.
  void EffectHide();
};
