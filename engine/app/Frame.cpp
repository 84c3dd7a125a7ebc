#include "engine/app/Frame.h"

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/outside/Outside.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Ui.h"

namespace eng {

namespace {
FramePhase gPhase = FramePhase::Between;
uint64_t gScriptedChanges = 0;
FrameWatcher* gWatcher = nullptr;

void Tell(FramePhase p) {
  if (gWatcher) gWatcher->At(p);
}

// Back to Between however the frame returns.
struct PhaseScope {
  ~PhaseScope() { gPhase = FramePhase::Between; }
};
}  // namespace

FramePhase CurrentFramePhase() { return gPhase; }
uint64_t ScriptedChanges() { return gScriptedChanges; }
void SetFrameWatcher(FrameWatcher* watcher) { gWatcher = watcher; }
void CountScriptedChange() { ++gScriptedChanges; }

FrameResult RunFrame(FrameFeed& feed) {
  PhaseScope scope;
  Tell(FramePhase::Between);
  // 1. Platform events or scripted input, on edges cleared once here.
  gPhase = FramePhase::Input;
  Input::BeginFrame();
  if (!feed.FeedInput()) return FrameResult::Ended;

  // 2. Clock: real frame time (clamped in Time), scaled time, game time.
  gPhase = FramePhase::Clock;
  const std::optional<float> real = feed.RealSeconds();
  if (!real) return FrameResult::StoodStill;
  Tell(FramePhase::Clock);
  Time::BeginFrame(*real);
  Scene* scene = Scene::Current();
  if (scene) scene->SetNow(Time::GameTime());

  // 3. Physics in fixed steps of game time; contacts go to components after each step.
  gPhase = FramePhase::Physics;
  Physics::Step(Time::DeltaTime());

  // The outside services deliver what is due: their callbacks, work handed over from their
  // threads, the video's clock (it takes the back key while a video shows).
  gPhase = FramePhase::Ui;
  outside::Update();

  // 4. UI focus (keys and pads) and taps, then components start (new ones, by execution order)
  //    and update.
  if (scene) {
    UiFocus::Update(*scene);
    Ui::Update(*scene);
  }
  Tell(FramePhase::Ui);
  gPhase = FramePhase::Updates;
  if (scene) scene->RunStartsAndUpdates();

  // 5. Routines whose wait ended, delayed calls that are due, tweens.
  gPhase = FramePhase::Late;
  Routines::Resume();
  Tell(FramePhase::Late);
  Invoke::RunDue();
  Tweens::Update(Time::DeltaTime());

  // 6. End of frame: deferred destroys, saved values committed, then a scene switch (the old
  //    scene's bodies, tweens and routines end with its objects). A new scene starts at once,
  //    so its first drawn frame shows what its components set up (saved values, not the
  //    scene file's placeholders).
  gPhase = FramePhase::End;
  feed.BeforeEndOfFrame();
  if (Scene* s = Scene::Current()) s->EndOfFrame();
  if (Prefs* prefs = feed.SavedValues()) prefs->Commit();
  if (SceneManager::ApplyPending() && Scene::Current()) {
    feed.SceneSwitched(*Scene::Current());
    Scene::Current()->RunStarts();
  }

  // 7. Draw, with bodies between their last two steps (the game only ever sees the steps).
  if (Scene* s = Scene::Current()) {
    Physics::BeginRenderPoses();
    feed.Draw(*s);
    Physics::EndRenderPoses();
  }
  return FrameResult::Ran;
}

}  // namespace eng
