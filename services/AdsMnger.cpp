/*
 * Offers a rewarded video and continues the run once it has been watched to the end. The click
 * handler records the purpose in Adstate and shows the video; the result callback checks both the
 * result and that purpose, then schedules Continue_Ad, which calls the game manager. Start must
 * find GM first, since without it the reward does nothing.
 */
#include "services/AdsMnger.h"

#include "engine/outside/Outside.h"
#include "engine/platform/Log.h"
#include "engine/time/Invoke.h"
#include "engine/time/Time.h"
#include "base/GameConfig.h"
#include "base/GameMnger.h"
#include "replay/Recorder.h"
#include "save/SavedValues.h"

ENG_DEFINE_COMPONENT(AdsMnger, "AdsMnger")

void AdsMnger::Reflect(eng::TypeBuilder<AdsMnger>& b) {
  b.Field("GM", &AdsMnger::GM);
  b.Field("Adstate", &AdsMnger::Adstate);
  b.Op("OnRewardVideoClick_Continue", &AdsMnger::OnRewardVideoClick_Continue);
  b.Op("Continue_Ad", &AdsMnger::Continue_Ad);
}

std::string AdsMnger::Android_GameID() { return GameConfig::Get().adsGameId; }
std::string AdsMnger::Rewarded_VideoID() { return GameConfig::Get().rewardedPlacement; }

void AdsMnger::Start() {
  save::SavedValues::InstallKeyTable();
  GM = GetObject().GetComponent<GameMnger>();
  Initialize();
}

void AdsMnger::Initialize() { eng::outside::Advertising().Initialize(Android_GameID(), false); }

void AdsMnger::OnRewardVideoClick_Continue() {
  eng::outside::Ads& ads = eng::outside::Advertising();
  if (!ads.IsReady(Rewarded_VideoID())) {
    eng::log::Error("Not ready Ads");
    return;
  }
  Adstate = ADState::Ad_Continue;
  if (GameMnger* gm = GM.Get()) gm->Continue_Ad();
  eng::outside::ShowOptions options;
  // The callback holds a handle instead of a raw this, and does nothing if the component can no
  // longer be reached.
  eng::Ref<AdsMnger> self(this);
  options.resultCallback = [self](eng::outside::ShowResult r) {
    if (AdsMnger* me = self.Get()) me->RewardResultCallback(r);
  };
  const float before = eng::Time::TimeScale();
  ads.Show(Rewarded_VideoID(), std::move(options));
  // A replay has no video to show: it stops the clock where the video did.
  videoHeld_ = eng::Time::TimeScale() != before;
  if (videoHeld_) replay::Recorder::Input(replay::Kind::VideoShown);
}

void AdsMnger::RewardResultCallback(eng::outside::ShowResult result) {
  // Recorded for every result, before the early return, so a skipped video still closes the
  // VideoShown entry.
  if (videoHeld_) replay::Recorder::Input(replay::Kind::VideoClosed);
  videoHeld_ = false;
  if (result != eng::outside::ShowResult::Finished) return;
  // The method is found by name, so this string must match the one registered in Reflect.
  if (Adstate == ADState::Ad_Continue) eng::Invoke::After(*this, "Continue_Ad", 0.1f);
}

void AdsMnger::Continue_Ad() {
  if (GameMnger* gm = GM.Get()) gm->Continue();
}
