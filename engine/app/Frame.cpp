#include "engine/app/Frame.h"

#include <chrono>
#include <cstdlib>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Log.h"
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

// SPINDREL_FRAME_PHASES=MS in the environment: a frame whose phases take longer than MS
// milliseconds of the main thread's wall time logs what each took, to name the work of the
// worst frames of a long run. Off, it costs one test a phase.
class PhaseClock {
 public:
  enum Phase { Input, Physics, Outside, Update, Later, EndOfFrame, Draw, kCount };
  PhaseClock() {
    static const double threshold = [] {
      const char* v = std::getenv("SPINDREL_FRAME_PHASES");
      return v && *v ? std::atof(v) : 0.0;
    }();
    threshold_ = threshold;
    if (on()) last_ = std::chrono::steady_clock::now();
  }
  bool on() const { return threshold_ > 0.0; }
  void Skip() {
    if (on()) last_ = std::chrono::steady_clock::now();
  }
  void Mark(Phase p) {
    if (!on()) return;
    const auto now = std::chrono::steady_clock::now();
    ms_[p] += std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
  }
  ~PhaseClock() {
    if (!on()) return;
    double total = 0.0;
    for (double m : ms_) total += m;
    if (total < threshold_) return;
    log::Info("slow frame {}: {:.2f} ms: input {:.2f}, physics {:.2f}, outside {:.2f}, update {:.2f}, "
              "routines+tweens {:.2f}, end of frame {:.2f}, draw {:.2f}",
              Time::FrameCount(), total, ms_[Input], ms_[Physics], ms_[Outside], ms_[Update], ms_[Later],
              ms_[EndOfFrame], ms_[Draw]);
  }

 private:
  double threshold_ = 0.0;
  double ms_[kCount] = {};
  std::chrono::steady_clock::time_point last_;
};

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
  PhaseClock clock;
  Tell(FramePhase::Between);
  // 1. Platform events or scripted input, on edges cleared once here.
  gPhase = FramePhase::Input;
  Input::BeginFrame();
  if (!feed.FeedInput()) return FrameResult::Ended;
  clock.Mark(PhaseClock::Input);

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
  clock.Skip();  // the wait that paces the frame rate is no work
  Physics::Step(Time::DeltaTime());
  clock.Mark(PhaseClock::Physics);

  // The outside services deliver what is due: their callbacks, work handed over from their
  // threads, the video's clock (it takes the back key while a video shows).
  gPhase = FramePhase::Ui;
  outside::Update();
  clock.Mark(PhaseClock::Outside);

  // 4. UI focus (keys and pads) and taps, then components start (new ones, by execution order)
  //    and update.
  if (scene) {
    UiFocus::Update(*scene);
    Ui::Update(*scene);
  }
  Tell(FramePhase::Ui);
  gPhase = FramePhase::Updates;
  if (scene) scene->RunStartsAndUpdates();
  clock.Mark(PhaseClock::Update);

  // 5. Routines whose wait ended, delayed calls that are due, tweens.
  gPhase = FramePhase::Late;
  Routines::Resume();
  Tell(FramePhase::Late);
  Invoke::RunDue();
  Tweens::Update(Time::DeltaTime());
  clock.Mark(PhaseClock::Later);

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
  clock.Mark(PhaseClock::EndOfFrame);

  // 7. Draw, with bodies between their last two steps (the game only ever sees the steps).
  if (Scene* s = Scene::Current()) {
    Physics::BeginRenderPoses();
    feed.Draw(*s);
    Physics::EndRenderPoses();
  }
  clock.Mark(PhaseClock::Draw);
  return FrameResult::Ran;
}

}  // namespace eng
