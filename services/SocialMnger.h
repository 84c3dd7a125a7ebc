#pragma once
// The player-services component: signs the player in to the game services and, with their ID
// token, to the authentication service; records the "Login" event; opens the achievements
// screen and the leaderboard (after reporting the best score). result_text shows how the
// sign-in goes. The authentication answers come on the service's own thread: their log lines
// and the event are written there, the text change is handed over to the main thread.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflection.h"
#include "engine/outside/Auth.h"
#include "engine/time/Routine.h"

namespace eng {
class Text;
}
class GameMnger;

class SocialMnger : public eng::Component {
  ENG_COMPONENT(SocialMnger)

  eng::Ref<GameMnger> GM;          ///< the game manager (scene); read for the best score
  eng::Ref<eng::Text> result_text; ///< sign-in progress and results (scene)

  void Start() override;
  /// Watches for a run: a screen asked for before it began must not open over it.
  void Update() override;
  /// Signs in to the game services; on success starts coLogin. Also for a sign-in control.
  void GoogleLoginBtnOnClick();
  /// Authenticates, then shows the achievements screen, unless a run has begun meanwhile.
  void ShowAchievementUI();
  /// Reports the best score, then shows the leaderboard screen whatever the report's outcome,
  /// unless a run has begun meanwhile.
  void ShowLeaderBoaderUI();
  /// Anonymous sign-in to the authentication service (no control of the game calls it).
  void SignInWIthGuest();

 private:
  void GooglePlayServiceInitialize();
  /// Timed routine: waits for the ID token, then signs in to the authentication service.
  eng::Routine coLogin();
  /// True while a run is on (in play, crashed or ending).
  bool RunOn() const;
  /// Counts the frames seen with a run on: an answer that finds it moved since its request
  /// knows a run began in between.
  uint64_t runFrames_ = 0;
};
