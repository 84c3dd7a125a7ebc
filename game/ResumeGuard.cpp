#include "game/ResumeGuard.h"

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "base/GameMnger.h"
#include "replay/Recorder.h"

ENG_DEFINE_COMPONENT(ResumeGuard, "ResumeGuard")

void ResumeGuard::Reflect(eng::TypeBuilder<ResumeGuard>& b) {
  b.Field("GM", &ResumeGuard::GM).Required();
  b.Field("OBJ_Hold", &ResumeGuard::OBJ_Hold).Required();
  b.Property<bool>("holding", [](const ResumeGuard& g) { return g.Holding(); }, {});
}

void ResumeGuard::OnApplicationPause(bool paused) {
  GameMnger* gm = GM.Get();
  if (paused || holding_ || !gm || gm->GS != GameState::Gameplay) return;
  Hold();
}

void ResumeGuard::Hold() {
  GameMnger* gm = GM.Get();
  if (holding_ || !gm) return;
  replay::Recorder::Input(replay::Kind::Hold);
  holding_ = true;
  heldAfterFrame_ = eng::Time::FrameCount();
  eng::Time::SetHeld(true);
  // The platform has already resumed every sound; the run's music waits for the tap too.
  if (eng::AudioSource* music = gm->AS.Get()) music->Pause();
  GameMnger::SetActive(OBJ_Hold, true);
}

void ResumeGuard::Update() {
  // The hold screen's overlay took the tap before any component saw it. The click that gave
  // the window its focus back comes in the first frame: it shows the screen, it does not
  // dismiss it.
  if (holding_ && eng::Time::FrameCount() > heldAfterFrame_ + 1 && eng::Input::PointerDownAny()) Release();
}

void ResumeGuard::OnDisable() {
  if (holding_) Release();
}

void ResumeGuard::Release() {
  if (!holding_) return;
  replay::Recorder::Input(replay::Kind::Release);
  holding_ = false;
  eng::Time::SetHeld(false);
  GameMnger::SetActive(OBJ_Hold, false);
  if (GameMnger* gm = GM.Get())
    if (eng::AudioSource* music = gm->AS.Get()) music->UnPause();
}
