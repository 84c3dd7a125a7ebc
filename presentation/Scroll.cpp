#include "presentation/Scroll.h"

#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"

ENG_DEFINE_COMPONENT(scroll, "scroll")

void scroll::Reflect(eng::TypeBuilder<scroll>& b) { b.Field("ScrollSpeed", &scroll::ScrollSpeed); }

void scroll::Update() {
  auto* renderer = GetObject().GetComponent<eng::MeshRenderer>();
  if (!renderer) return;
  eng::Material* m = renderer->MaterialInstance();
  if (!m) return;
  // In double: game time grows without end and a float product would lose the fraction.
  m->offset = {static_cast<float>(eng::Time::GameTime() * static_cast<double>(ScrollSpeed)), 0.0f};
}
