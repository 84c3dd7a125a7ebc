#pragma once
// The shrink zone: during Gameplay a "BigColl" obstacle that enters it shrinks by half its
// local scale x on every axis over 0.35 s (a uniformly scaled obstacle ends at half its size).
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class GameMnger;

class BoxScale : public eng::Component {
  ENG_COMPONENT(BoxScale)

  eng::Ref<GameMnger> GM;  ///< the game manager (scene)

  /// Length of the shrink, seconds of game time.
  static constexpr float kShrinkTime = 0.35f;

  void OnTriggerEnter(const eng::Contact& contact) override;
};
