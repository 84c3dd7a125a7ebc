/*
 * Judges each frame from the ball's speed and height whether it rests on the road, adds up how
 * long that has lasted, and passes the verdict to Show. While the arrows show, a phase clock moves
 * them apart from the local x places read in Start, so they must stand at their inner places by
 * then.
 */
#include "field/RestCue.h"

#include <cmath>

#include "base/GameMnger.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "field/BallControl.h"

ENG_DEFINE_COMPONENT(RestCue, "RestCue")

void RestCue::Reflect(eng::TypeBuilder<RestCue>& b) {
  b.Field("GM", &RestCue::GM).Required();
  b.Field("ball", &RestCue::ball).Required();
  b.Field("OBJ_ArrowL", &RestCue::OBJ_ArrowL).Required();
  b.Field("OBJ_ArrowR", &RestCue::OBJ_ArrowR).Required();
  b.Field("Num_Delay", &RestCue::Num_Delay);
  b.Field("Num_Swing", &RestCue::Num_Swing);
}

void RestCue::Start() {
  if (eng::Object* l = OBJ_ArrowL.Get()) baseL_ = l->LocalPosition().x;
  if (eng::Object* r = OBJ_ArrowR.Get()) baseR_ = r->LocalPosition().x;
  Show(false);
}

void RestCue::Update() {
  const GameMnger* gm = GM.Get();
  const BallControl* b = ball.Get();
  bool rest = false;
  if (gm && b && gm->GS == GameState::Gameplay) {
    const eng::Object& o = b->GetObject();
    const auto* body = o.GetComponent<eng::Rigidbody>();
    const float sideways = body ? std::abs(body->Velocity().x) : 0.0f;
    // On the road (not in a hop) and not crossing it.
    rest = sideways < 0.05f && std::abs(o.Position().y - BallControl::kStartY) < 0.02f;
  }
  // One frame that fails the test sets the count back to zero, so the default delay needs 0.2 s of
  // unbroken rest.
  still_ = rest ? still_ + eng::Time::DeltaTime() : 0.0f;
  Show(still_ >= Num_Delay);
  if (!showing_) return;
  phase_ += eng::Time::DeltaTime();
  // A raised cosine at 1.5 cycles a second, never negative: with a swing of 0.08 it is 0 at phase
  // 0, 0.08 after a third of a second and 0 again after two thirds.
  const float out = Num_Swing * 0.5f * (1.0f - std::cos(phase_ * 2.0f * 3.14159265f * 1.5f));
  if (eng::Object* l = OBJ_ArrowL.Get()) l->SetLocalPosition({baseL_ - out, l->LocalPosition().y, l->LocalPosition().z});
  if (eng::Object* r = OBJ_ArrowR.Get()) r->SetLocalPosition({baseR_ + out, r->LocalPosition().y, r->LocalPosition().z});
}

void RestCue::Show(bool on) {
  // Update calls this every frame; without the early return the phase would restart each time and
  // the arrows would not move.
  if (on == showing_) return;
  showing_ = on;
  phase_ = 0.0f;
  GameMnger::SetActive(OBJ_ArrowL, on);
  GameMnger::SetActive(OBJ_ArrowR, on);
}
