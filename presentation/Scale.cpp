/*
 * Restarts a relative, endless scale tween from a remembered size at each switch-on.
 */
#include "presentation/Scale.h"

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

ENG_DEFINE_COMPONENT(Scale, "Scale")

void Scale::Reflect(eng::TypeBuilder<Scale>& b) {
  b.Field("Num_Scale", &Scale::Num_Scale);
  b.Field("Num_speed", &Scale::Num_speed);
}

void Scale::OnEnable() {
  eng::Object& o = GetObject();
  if (!ownScaleKnown_) {
    ownScale_ = o.LocalScale();
    ownScaleKnown_ = true;
  }
  // Relative adds to the current size: with 0.2, a pulse stopped at 1.1 would otherwise next reach
  // 1.3, not 1.2.
  o.SetLocalScale(ownScale_);
  eng::Tweens::ScaleLocal(&o, glm::vec3(Num_Scale), Num_speed)
      .Relative()
      .SetEase(eng::Ease::Linear)
      .SetLoops(-1, eng::LoopType::Yoyo);
}

void Scale::OnDisable() { eng::Tweens::Kill(&GetObject()); }
