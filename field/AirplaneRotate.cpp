// Banking with the ball's direction of travel.
#include "field/AirplaneRotate.h"

#include "engine/input/Input.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"

ENG_DEFINE_COMPONENT(AirplaneRotate, "AirplaneRotate")

void AirplaneRotate::Reflect(eng::TypeBuilder<AirplaneRotate>& b) { b.Field("ball", &AirplaneRotate::ball).Required(); }

void AirplaneRotate::Update() {
  BallControl* b = ball.Get();
  GameMnger* gm = b ? b->GM.Get() : nullptr;
  if (!gm) return;
  eng::Object& self = GetObject();
  if (gm->GS != GameState::Gameplay) {
    self.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    return;
  }
  // Lifting the finger leaves the last bank where it was.
  if (eng::Input::PointerHeld() || gm->OK_TouchLock)
    self.SetEulerAngles({0.0f, 0.0f, b->B_Leftmove ? -kBank : kBank});
}
