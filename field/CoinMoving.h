#pragma once
// A reward coin: a sprite under the game manager's present effect. Each time it is switched
// on it waits hidden for StartTimer seconds, shows up with a sound, bursts away from its place
// for 0.8 s, then flies at a random steady speed to `target`; on arrival it adds its coins to
// the counter, jumps back to where it started and hides. All on game time.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/time/Routine.h"

namespace eng {
class AudioSource;
}

class GameMnger;

class CoinMoving : public eng::Component {
  ENG_COMPONENT(CoinMoving)

  // --- Fields, in declaration order ---
  eng::Ref<GameMnger> GM;          ///< the game manager (scene)
  eng::Ref<eng::AudioSource> AS;   ///< the coin's own sound, played when it shows up (scene)
  eng::ObjectRef target;           ///< where it flies; its world position is read every frame (scene)
  float Num_X = 0.0f;              ///< burst step along local x, per frame
  float Num_Y = 0.0f;              ///< burst step along local y, per frame
  float StartTimer = 0.0f;         ///< seconds hidden before it shows up
  glm::vec3 Pos{0.0f};             ///< world position when switched on; it returns there
  int Num_BonusCoin = 1;           ///< coins added on arrival
  bool OK_LastCoin = false;        ///< its arrival switches off the manager's OBJ_PresentEff

  /// Seconds of the burst, after the coin shows up.
  static constexpr float kBurstSeconds = 0.8f;

  /// Starts the flight ("Moving"); switching the coin off ends it.
  void OnEnable() override;

  /// Timed routine "Moving": one flight.
  eng::Routine Moving();

 private:
  void ShowSprite(bool shown);
};
