/*
 * Runs sign-in as a chain of callbacks: Start authenticates with the game services, success starts
 * coLogin, and coLogin trades the ID token for a sign-in to the authentication service. Callbacks
 * hold a Ref to the component instead of a bare pointer and check it before touching the
 * component. The two screen requests also carry the value of runFrames_ from when they were made,
 * which Update advances during a run, to decide whether opening is still welcome.
 */
#include "services/SocialMnger.h"

#include <fmt/format.h>

#include "engine/outside/Outside.h"
#include "engine/platform/Log.h"
#include "engine/ui/Text.h"
#include "base/GameConfig.h"
#include "base/GameMnger.h"

ENG_DEFINE_COMPONENT(SocialMnger, "SocialMnger")

void SocialMnger::Reflect(eng::TypeBuilder<SocialMnger>& b) {
  b.Field("GM", &SocialMnger::GM).Required();
  b.Field("result_text", &SocialMnger::result_text).Required();
  b.Op("GoogleLoginBtnOnClick", &SocialMnger::GoogleLoginBtnOnClick);
  b.Op("ShowAchievementUI", &SocialMnger::ShowAchievementUI);
  b.Op("ShowLeaderBoaderUI", &SocialMnger::ShowLeaderBoaderUI);
  b.Op("SignInWIthGuest", &SocialMnger::SignInWIthGuest);
}

namespace {
// Builds a self-contained string, so the sign-in callbacks can pass it to the main thread without
// keeping the user record.
std::string SignedInText(const eng::outside::AuthUser& user) {
  return fmt::format("User signed in successfully: {} ({})", user.displayName, user.userId);
}
}  // namespace

void SocialMnger::Start() { GoogleLoginBtnOnClick(); }

bool SocialMnger::RunOn() const {
  const GameMnger* gm = GM.Get();
  // Without a game manager no run is assumed. Continue and Gameover count as part of the run, so
  // screens stay shut there too.
  return gm && (gm->GS == GameState::Gameplay || gm->GS == GameState::Continue || gm->GS == GameState::Gameover);
}

void SocialMnger::Update() {
  // The count never goes back, so a run that both began and ended before an answer still shows:
  // asked at 120, answered at 150, no screen.
  if (RunOn()) ++runFrames_;
}

void SocialMnger::GoogleLoginBtnOnClick() {
  // Configuration and activation come before Authenticate, and are repeated on every press.
  GooglePlayServiceInitialize();
  eng::Ref<SocialMnger> self(this);
  eng::outside::Games().Authenticate([self](bool success) {
    SocialMnger* me = self.Get();
    if (success && me) eng::Routines::Start(*me, "coLogin", me->coLogin());
  });
}

void SocialMnger::GooglePlayServiceInitialize() {
  eng::outside::GameServices& games = eng::outside::Games();
  // The ID token has to be requested here, because coLogin waits until one is available.
  games.InitializeInstance(eng::outside::ClientConfigBuilder().RequestIdToken().Build());
  games.SetDebugLog(true);
  games.Activate();
}

eng::Routine SocialMnger::coLogin() {
  eng::outside::Auth* auth = &eng::outside::Authentication();
  co_await eng::WaitSeconds(1.0f);
  if (eng::Text* t = result_text.Get()) t->text = "Try to get Token...";
  while (eng::outside::Games().IdToken().empty()) co_await eng::NextFrame();
  // Reached only once the token is non-empty; the loop above looks again each frame.
  std::string idToken = eng::outside::Games().IdToken();
  std::optional<std::string> accessToken;  // always absent
  // idToken is moved from here and must not be read afterwards.
  eng::outside::Credential credential = eng::outside::MakePlayerCredential(std::move(idToken), accessToken);
  eng::Ref<SocialMnger> self(this);
  // Runs on the authentication service's thread: no scene access here but ShowResult.
  auth->SignInWithCredential(credential, [self](const eng::outside::AuthResult& task) {
    // Cancellation and failure are only logged, so result_text keeps its "Try to get Token..."
    // line.
    if (task.canceled) {
      eng::log::Error("SignInWithCredentialAsync was canceled.");
      return;
    }
    if (task.faulted) {
      eng::log::Error("SignInWithCredentialAsync encountered an error: {}", task.error ? task.error->fullText : "");
      return;
    }
    eng::outside::Events().LogEvent("Login");
    // The text is built now and captured by value, since task is only a reference lent to this
    // callback. The component is looked up later, on the main thread.
    eng::outside::PostToMain([self, text = SignedInText(task.user)] {
      if (SocialMnger* me = self.Get())
        if (eng::Text* t = me->result_text.Get()) t->text = text;
    });
  });
}

void SocialMnger::SignInWIthGuest() {
  if (eng::Text* t = result_text.Get()) t->text = "Sign In WIth Guest...";
  eng::Ref<SocialMnger> self(this);
  eng::outside::Authentication().SignInAnonymously([self](const eng::outside::AuthResult& task) {
    // Either outcome ends here, before the "Login" event and the text change.
    if (task.canceled || task.faulted) {
      // A cancelled task carries no error: the line says so instead of ending empty.
      eng::log::Info("SignIn Fail = {}", task.error ? task.error->message : "canceled");
      return;
    }
    eng::outside::Events().LogEvent("Login");
    eng::outside::PostToMain([self, text = SignedInText(task.user)] {
      if (SocialMnger* me = self.Get())
        if (eng::Text* t = me->result_text.Get()) t->text = text;
    });
    eng::log::Info("SignIn Success = {}", task.user.userId);
  });
}

// The services answer some frames later: by then the player may have started a run, which
// the screen would cover and block. It opens only if no run has begun since it was asked for.
void SocialMnger::ShowAchievementUI() {
  eng::Ref<SocialMnger> self(this);
  eng::outside::Games().Authenticate([self, asked = runFrames_](bool success) {
    const SocialMnger* me = self.Get();
    // Both checks matter: the count catches a run that has come and gone, while RunOn catches one
    // that started after the last Update and is not yet counted.
    if (success && me && me->runFrames_ == asked && !me->RunOn()) eng::outside::Games().ShowAchievementsUI();
  });
}

void SocialMnger::ShowLeaderBoaderUI() {
  const GameMnger* gm = GM.Get();
  // With no game manager the reported score is 0.
  const int64_t best = gm ? static_cast<int64_t>(gm->Num_BestScore) : 0;
  eng::Ref<SocialMnger> self(this);
  eng::outside::Games().ReportScore(best, GameConfig::Get().leaderboardId, [self, asked = runFrames_](bool) {
    SocialMnger* me = self.Get();
    if (!me) return;
    // Set before the run check, so the text changes even when a run keeps the leaderboard from
    // opening.
    if (eng::Text* t = me->result_text.Get()) t->text = "showLeaderboard 성공";
    if (me->runFrames_ == asked && !me->RunOn()) eng::outside::Games().ShowLeaderboardUI();
  });
}
