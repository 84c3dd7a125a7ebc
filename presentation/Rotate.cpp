/*
 * Each switch-on puts the object back to its remembered rotation and starts one relative tween
 * from there; switch-off kills it, so repeated switching never stacks tweens.
 */
#include "presentation/Rotate.h"

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

ENG_DEFINE_COMPONENT(Rotate, "Rotate")

void Rotate::Reflect(eng::TypeBuilder<Rotate>& b) {
  b.Field("OK_PingPong", &Rotate::OK_PingPong);
  b.Field("OK_360", &Rotate::OK_360);
  b.Field("OK_Hammer", &Rotate::OK_Hammer);
  b.Field("Num_X", &Rotate::Num_X);
  b.Field("Num_Y", &Rotate::Num_Y);
  b.Field("Num_Z", &Rotate::Num_Z);
  b.Field("Num_speed", &Rotate::Num_speed);
  b.Field("Num_delay", &Rotate::Num_delay);
}

void Rotate::OnEnable() {
  if (!OK_PingPong && !OK_360 && !OK_Hammer) return;
  eng::Object& o = GetObject();
  if (!ownRotationKnown_) {
    ownRotation_ = o.LocalRotation();
    ownRotationKnown_ = true;
  }
  // Must come before the tween, which adds its angles to the current pose: a 90-degree swing
  // stopped at 30 would otherwise run from 30 to 120.
  o.SetLocalRotation(ownRotation_);
  // Angles are taken literally, so 360 about an axis is a whole turn.
  eng::Tween t = eng::Tweens::RotateLocal(&o, {Num_X, Num_Y, Num_Z}, Num_speed, eng::RotateMode::FastBeyond360)
                     .Relative()
                     .SetDelay(Num_delay);
  // -1 loops without end; the bounce sets no loop count.
  if (OK_PingPong) t.SetEase(eng::Ease::InOutCubic).SetLoops(-1, eng::LoopType::Yoyo);
  else if (OK_360) t.SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Restart);
  else t.SetEase(eng::Ease::OutBounce);
}

void Rotate::OnDisable() { eng::Tweens::Kill(&GetObject()); }
