// Cost of one frame's tween pass with 200 tweens running on 200 objects: moves, relative
// rotations and scale pulses, the mix the play scene's decorations keep going.
#include <benchmark/benchmark.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"

namespace {

void BM_Update200(benchmark::State& state) {
  eng::Scene scene("bench");
  eng::Scene::SetCurrent(&scene);
  eng::Object* root = scene.CreateObject("root");
  for (int i = 0; i < 200; ++i) {
    eng::Object* o = scene.CreateObject("o", root);
    switch (i % 3) {
      case 0:
        eng::Tweens::MoveLocal(o, {0, 1, 0}, 1.0f).Relative().SetLoops(-1, eng::LoopType::Yoyo);
        break;
      case 1:
        eng::Tweens::RotateLocal(o, {360, 0, 0}, 8.0f, eng::RotateMode::FastBeyond360)
            .Relative()
            .SetLoops(-1);
        break;
      default:
        eng::Tweens::ScaleLocal(o, {0.2f, 0.2f, 0.2f}, 1.0f)
            .Relative()
            .SetEase(eng::Ease::OutElastic)
            .SetLoops(-1, eng::LoopType::Yoyo);
        break;
    }
  }
  for (auto _ : state) eng::Tweens::Update(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * 200);
  eng::Tweens::Clear();
  eng::Scene::SetCurrent(nullptr);
}
BENCHMARK(BM_Update200);

}  // namespace

BENCHMARK_MAIN();
