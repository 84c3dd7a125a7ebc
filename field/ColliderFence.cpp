// Fence triggers at the road's edges.
#include "field/ColliderFence.h"

#include "engine/time/Invoke.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"
#include "base/Layers.h"

ENG_DEFINE_COMPONENT(ColliderFence, "ColliderFence")

void ColliderFence::Reflect(eng::TypeBuilder<ColliderFence>& b) {
  b.Field("Bc", &ColliderFence::Bc).Required();
  b.Field("GM", &ColliderFence::GM).Required();
  b.Op("TouchDelay", &ColliderFence::TouchDelay);
}

void ColliderFence::OnTriggerEnter(const eng::Contact& contact) {
  GameMnger* gm = GM.Get();
  BallControl* ball = Bc.Get();
  if (!gm || !ball || !contact.other) return;
  if (gm->GS == GameState::Gameover || contact.other->Layer() != layers::Ball) return;
  ball->SoundPlay(3);
  // BallMovingl alternates its direction, so the bounce is simply the next throw in turn and uses
  // up that turn: the tap after it throws the other way again.
  ball->BallMovingl();
  gm->LockTouch(true);
  // The delayed call is made by name, so this string has to match the operation registered in
  // Reflect for the lock to end.
  eng::Invoke::After(*this, "TouchDelay", kTouchLock);
}

void ColliderFence::TouchDelay() {
  if (GameMnger* gm = GM.Get()) gm->LockTouch(false);
}
