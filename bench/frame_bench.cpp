// Cost of one headless frame of the engine core: 1,000 objects whose components all update,
// 200 endless tweens and 100 routines waiting on game time, run through the game's own frame
// function (every phase; no bodies, no controls, nothing drawn). The argument adds that many
// switched-off objects with a component each (menus, skins and tracks wait like that).
//
//   build/<dir>/bench/frame_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include "engine/app/Frame.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"

namespace {

constexpr int kObjects = 1000;  // 100 roots with 9 children each
constexpr int kTweens = 200;
constexpr int kRoutines = 100;

/// A per-frame behaviour of typical weight: reads the clock, turns its object a little.
class Turner : public eng::Component {
  ENG_COMPONENT(Turner)
  float degreesPerSecond = 10.0f;
  void Update() override {
    angle += degreesPerSecond * eng::Time::DeltaTime();
    if (angle > 360.0f) angle -= 360.0f;
    if (spins) GetObject().SetLocalEulerAngles({0.0f, angle, 0.0f});
  }
  void Ping() { ++pings; }
  float angle = 0.0f;
  bool spins = false;
  int pings = 0;
};

ENG_DEFINE_COMPONENT(Turner, "Turner")
void Turner::Reflect(eng::TypeBuilder<Turner>& b) {
  b.Field("degreesPerSecond", &Turner::degreesPerSecond);
  b.Op("Ping", &Turner::Ping);
}

// Waits on game time for ever; the waits differ so a few resume in any one frame.
eng::Routine Pulse(float seconds, int* count) {
  while (true) {
    co_await eng::WaitSeconds(seconds);
    ++*count;
  }
}

void Frame() {
  eng::FrameFeed headless;
  eng::RunFrame(headless);
}

void BM_HeadlessFrame(benchmark::State& state) {
  eng::Time::Reset();
  eng::Scene scene("bench");
  eng::Scene::SetCurrent(&scene);
  std::vector<Turner*> turners;
  std::vector<eng::Object*> objects;
  for (int r = 0; r < kObjects / 10; ++r) {
    eng::Object* root = scene.CreateObject("Root" + std::to_string(r));
    root->SetLocalPosition({static_cast<float>(r), 0.0f, 0.0f});
    objects.push_back(root);
    for (int c = 0; c < 9; ++c) {
      eng::Object* child = scene.CreateObject("Child" + std::to_string(c), root);
      child->SetLocalPosition({0.0f, static_cast<float>(c), 0.0f});
      objects.push_back(child);
    }
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    Turner* t = objects[i]->AddComponent<Turner>();
    t->spins = i % 10 == 5;  // every tenth object also writes its transform
    turners.push_back(t);
  }
  eng::Object* shelf = scene.CreateObject("Shelf");
  shelf->SetActive(false);
  for (int64_t i = 0; i < state.range(0); ++i) scene.CreateObject("Off", shelf)->AddComponent<Turner>();
  for (int i = 0; i < kTweens; ++i) {
    eng::Object* o = objects[static_cast<size_t>(i) * 5 + 1];  // never one of the spinning ones
    switch (i % 3) {
      case 0:
        eng::Tweens::MoveLocal(o, {0, 1, 0}, 1.0f).Relative().SetLoops(-1, eng::LoopType::Yoyo);
        break;
      case 1:
        eng::Tweens::RotateLocal(o, {360, 0, 0}, 8.0f, eng::RotateMode::FastBeyond360).Relative().SetLoops(-1);
        break;
      default:
        eng::Tweens::ScaleLocal(o, {1.2f, 1.2f, 1.2f}, 0.5f).SetEase(eng::Ease::OutElastic).SetLoops(-1, eng::LoopType::Yoyo);
        break;
    }
  }
  const int tweens = eng::Tweens::Total();
  int pulses = 0;
  for (int i = 0; i < kRoutines; ++i)
    eng::Routines::Start(*turners[static_cast<size_t>(i) * 10], "Pulse", Pulse(0.5f + 0.01f * static_cast<float>(i), &pulses));
  Frame();  // starts every component once, outside the measured frames

  for (auto _ : state) Frame();

  state.counters["objects"] = kObjects;
  state.counters["inactive"] = static_cast<double>(state.range(0));
  state.counters["tweens"] = tweens;
  state.counters["routines"] = eng::Routines::Count("Pulse");
  if (scene.ObjectCount() != kObjects + 1 + state.range(0) || eng::Routines::Count("Pulse") != kRoutines ||
      tweens != kTweens)
    state.SkipWithError("the frame lost objects, routines or tweens");
  eng::Tweens::Clear();
  eng::Routines::Clear();
  eng::Invoke::Clear();
  eng::Scene::SetCurrent(nullptr);
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
