// A small engine test bed: components that exercise routines, delayed calls, tweens and the
// time scale, run by scenarios through the same main loop as the game.
#include <string>

#include "engine/app/App.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"

// Counts once a second of game time, and once a frame in "Frames".
class Ticker : public eng::Component {
  ENG_COMPONENT(Ticker)
  int seconds = 0;
  int frames = 0;
  float period = 1.0f;
  void Start() override {
    eng::Routines::Start(*this, "Seconds", Seconds());
    eng::Routines::Start(*this, "Frames", Frames());
  }
  eng::Routine Seconds() {
    while (true) {
      co_await eng::WaitSeconds(period);
      ++seconds;
    }
  }
  eng::Routine Frames() {
    while (true) {
      ++frames;
      co_await eng::NextFrame();
    }
  }
  void StopSeconds() { eng::Routines::Stop(*this, "Seconds"); }
};
ENG_DEFINE_COMPONENT(Ticker, "Ticker")
void Ticker::Reflect(eng::TypeBuilder<Ticker>& b) {
  b.Field("seconds", &Ticker::seconds);
  b.Field("frames", &Ticker::frames);
  b.Field("period", &Ticker::period);
  b.Op("StopSeconds", &Ticker::StopSeconds);
}

// Delayed calls by name: Arm schedules Fire after `delay` game seconds; Disarm cancels.
class Fuse : public eng::Component {
  ENG_COMPONENT(Fuse)
  float delay = 1.0f;
  int fired = 0;
  float firedAt = -1.0f;
  void Arm() { eng::Invoke::After(*this, "Fire", delay); }
  void Disarm() { eng::Invoke::Cancel(*this, "Fire"); }
  void Fire() {
    ++fired;
    firedAt = static_cast<float>(eng::Time::GameTime());
  }
  void SetScale(float s) { eng::Time::SetTimeScale(s); }
};
ENG_DEFINE_COMPONENT(Fuse, "Fuse")
void Fuse::Reflect(eng::TypeBuilder<Fuse>& b) {
  b.Field("delay", &Fuse::delay);
  b.Field("fired", &Fuse::fired);
  b.Field("firedAt", &Fuse::firedAt);
  b.Op("Arm", &Fuse::Arm);
  b.Op("Disarm", &Fuse::Disarm);
  b.Op("Fire", &Fuse::Fire);
  b.Op("SetScale", &Fuse::SetScale);
}

// Tweens its object: a relative hop up and back, and a yoyo pulse of scale.
class Mover : public eng::Component {
  ENG_COMPONENT(Mover)
  int completed = 0;
  void Hop() {
    eng::Tweens::MoveLocal(&GetObject(), {0.0f, 2.0f, 0.0f}, 1.0f)
        .Relative()
        .SetEase(eng::Ease::Linear)
        .OnComplete([this] { ++completed; });
  }
  void Pulse() {
    eng::Tweens::ScaleLocal(&GetObject(), {1.0f, 1.0f, 1.0f}, 0.5f).Relative().SetLoops(-1, eng::LoopType::Yoyo);
  }
  void Freeze() { eng::Tweens::Kill(&GetObject()); }
  void Vanish() { GetObject().GetScene().Destroy(&GetObject()); }
};
ENG_DEFINE_COMPONENT(Mover, "Mover")
void Mover::Reflect(eng::TypeBuilder<Mover>& b) {
  b.Field("completed", &Mover::completed);
  b.Op("Hop", &Mover::Hop);
  b.Op("Pulse", &Mover::Pulse);
  b.Op("Freeze", &Mover::Freeze);
  b.Op("Vanish", &Mover::Vanish);
}

int main(int argc, char** argv) {
  eng::GameHooks hooks;
  hooks.registerTypes = [] {
    eng::RegisterType<Ticker>();
    eng::RegisterType<Fuse>();
    eng::RegisterType<Mover>();
  };
  return eng::RunApp(argc, argv, hooks);
}
