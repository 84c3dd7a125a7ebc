// A box's release wait and lifetime.
#include "field/BoxTimer.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

ENG_DEFINE_COMPONENT(BoxTimer, "BoxTimer")

void BoxTimer::Reflect(eng::TypeBuilder<BoxTimer>& b) {
  b.Field("Num_StartTime", &BoxTimer::Num_StartTime);
  b.Op("GameoverDestroy", &BoxTimer::GameoverDestroy);
}

void BoxTimer::OnEnable() {
  // Only the first switch-on is the release; the box lives six seconds from then.
  if (scheduled_) return;
  scheduled_ = true;
  GetObject().GetScene().Destroy(&GetObject(), kLifetime);
}

void BoxTimer::GameoverDestroy() { GetObject().GetScene().Destroy(&GetObject()); }
