#pragma once
// The advertising component, beside the game manager on the main camera: a rewarded video
// pays for the continue of a crashed run. The game's only user of the advertising service.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflection.h"
#include "engine/outside/Ads.h"

class GameMnger;

class AdsMnger : public eng::Component {
  ENG_COMPONENT(AdsMnger)

  /// What the pending video is for (0 grants nothing).
  enum class ADState { None = 0, Ad_Continue = 1 };

  eng::Ref<GameMnger> GM;          ///< the game manager on the same object (found at start)
  ADState Adstate = ADState::None; ///< set to Ad_Continue before each show, never cleared

  /// The advertising game identifier (settings: ads.gameId).
  static std::string Android_GameID();
  /// The rewarded-video placement (settings: ads.placement, "rewardedVideo").
  static std::string Rewarded_VideoID();

  void Start() override;
  /// Initialises the advertising service (test mode off); once, at start.
  void Initialize();
  /// The continue offer's video control: shows a rewarded video for a continue.
  void OnRewardVideoClick_Continue();
  /// Hears how the video went; a finished one continues the run 0.1 s later.
  void RewardResultCallback(eng::outside::ShowResult result);
  /// The reward: continues the run (called by name 0.1 s after a finished video).
  void Continue_Ad();

 private:
  bool videoHeld_ = false;  // the video showing stopped the game's clock
};

ENG_ENUM(AdsMnger::ADState, "None", "Ad_Continue")
