// The ball: set-up with the selected skin, taps and throws, crashes, hops and road coins.
#include "field/BallControl.h"

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "base/GameMnger.h"
#include "base/Layers.h"
#include "replay/Recorder.h"

// Runs the ball as a response to taps and contacts, with the manager's state as the gate. Start
// puts the selected skin under the ball; from then on Update turns each accepted tap during
// Gameplay into a sideways throw, and the throws alternate through B_Leftmove, which
// AirplaneRotate also reads for its bank. Contacts come in two kinds: a collision with an obstacle
// stops the ball and, in Gameplay, hands the crash to the manager, while triggers start a hop or
// pick up a coin. The hop is made of tweens rather than forces.
ENG_DEFINE_COMPONENT(BallControl, "BallControl")

void BallControl::Reflect(eng::TypeBuilder<BallControl>& b) {
  // After the game manager: the set-up reads the skin its start-up has just loaded.
  b.Order(-50);
  b.Field("GM", &BallControl::GM).Required();
  b.Field("AS", &BallControl::AS).Required();
  b.Field("Sound", &BallControl::Sound).Required().MinLength(4);  // coin, crash, jump, fence
  b.Field("rigid_Ball", &BallControl::rigid_Ball).Required();
  b.Field("B_Leftmove", &BallControl::B_Leftmove);
  b.Field("Num_MoveSpeed", &BallControl::Num_MoveSpeed);
  b.Field("OBJ_CurrentBall", &BallControl::OBJ_CurrentBall);
  b.Field("Skins", &BallControl::Skins).Required();
  b.Field("OBJ_SkinsList", &BallControl::OBJ_SkinsList).Required();
  b.Op("SoundPlay", &BallControl::SoundPlay);
  b.Op("BallMovingl", &BallControl::BallMovingl);
  b.Op("BallPosReset", &BallControl::BallPosReset);
  b.Op("JumpDown", &BallControl::JumpDown);
  b.Op("EffectHide", &BallControl::EffectHide);
}

namespace {
bool IsObstacle(eng::LayerId layer) { return layer == layers::Coll || layer == layers::BigColl; }
}  // namespace

// Prefers the wired reference and falls back to the body on this object. The result can still be
// null, so callers test it.
eng::Rigidbody* BallControl::Body() const {
  if (eng::Rigidbody* body = rigid_Ball.Get()) return body;
  return GetObject().GetComponent<eng::Rigidbody>();
}

// --- Set-up ---

void BallControl::Start() {
  // Replaces whatever value the scene gave this field.
  Num_MoveSpeed = 180;
  GameMnger* gm = GM.Get();
  int skin = gm ? gm->Num_CurrentSkin : 0;
  // A skin number this scene has no object for keeps the default ball rather than none.
  if (skin < 0 || skin >= static_cast<int>(Skins.size()) || !Skins[skin].Get()) skin = 0;
  // The default ball sits on the ball in the scene; another skin parks it.
  if (skin != 0)
    if (eng::Object* standard = Skins[0].Get()) standard->SetParent(OBJ_SkinsList.Get());
  // With no skins the range check above has already turned any number into 0, so this keeps
  // Skins[0] from being read out of an empty list.
  if (Skins.empty()) return;
  if (eng::Object* chosen = Skins[skin].Get()) {
    chosen->SetActive(true);
    OBJ_CurrentBall = chosen;
    chosen->SetParent(&GetObject());
  }
}

// --- Taps and throws ---

void BallControl::Update() {
  GameMnger* gm = GM.Get();
  if (!gm || gm->GS != GameState::Gameplay) return;
  // The recorder is asked on every Gameplay frame, even under the touch lock, and its answer
  // decides the tap, not the raw pointer. The lock is tested again before the throw.
  const bool tap = replay::Recorder::TapSeen(eng::Input::PointerDown(), gm->OK_TouchLock);
  if (tap && !gm->OK_TouchLock) BallMovingl();
}

void BallControl::BallMovingl() {
  eng::Rigidbody* body = Body();
  if (!body) return;
  // Clears the last throw first, or the opposite push would be partly spent cancelling it.
  body->SetVelocity(glm::vec3(0.0f));
  const glm::vec3 right = GetObject().Right();
  const float force = static_cast<float>(Num_MoveSpeed);
  // The flag names the side of the next throw: at false the ball is pushed by +180 along its right
  // axis and the flag turns true, so the following tap pushes by -180.
  if (B_Leftmove) {
    body->AddForce(-right * force);
    B_Leftmove = false;
  } else {
    body->AddForce(right * force);
    B_Leftmove = true;
  }
}

// --- Contacts ---

void BallControl::OnCollisionEnter(const eng::Contact& contact) {
  if (!contact.other || !IsObstacle(contact.other->Layer())) return;
  if (eng::Rigidbody* body = Body()) body->SetVelocity(glm::vec3(0.0f));
  GameMnger* gm = GM.Get();
  // Outside Gameplay a hit still stops the ball and shows the effect below, but is not counted
  // again.
  if (gm && gm->GS == GameState::Gameplay) {
    SoundPlay(1);
    if (eng::AudioSource* music = gm->AS.Get()) music->Pause();
    eng::Object& ball = GetObject();
    eng::Tweens::Kill(&ball);
    eng::Tweens::ShakeScale(&ball, 0.5f, 1.0f, 10, 90.0f, true);
    // The manager sits on the main camera.
    eng::Tweens::ShakePosition(&gm->GetObject(), 0.1f, 1.0f, 10, 90.0f, false, true);
    gm->ReplayCount();
  }
  if (gm) ReplayEffectAtBall(gm->OBJ_GameoverEff, true);
}

void BallControl::OnTriggerEnter(const eng::Contact& contact) {
  if (!contact.other) return;
  const eng::LayerId layer = contact.other->Layer();
  if (layer == layers::JumpTrigger) {
    SoundPlay(2);
    if (eng::Rigidbody* body = Body()) body->SetVelocity(glm::vec3(0.0f));
    eng::Object& ball = GetObject();
    eng::Tweens::Kill(&ball);
    eng::Tweens::MoveLocal(&ball, {0.0f, 3.0f, 0.0f}, 0.5f).Relative().SetEase(eng::Ease::OutSine);
    // Waits out the rise: up 3 until 0.5, then down 3 until 2.0, a net move of zero. BallPosReset
    // then sets the exact height and depth.
    eng::Tweens::MoveLocal(&ball, {0.0f, -3.0f, 0.0f}, 1.5f)
        .Relative()
        .SetEase(eng::Ease::OutBounce)
        .SetDelay(0.5f)
        .OnComplete([this] { BallPosReset(); });  // the tween dies with the ball, and so do we
    return;
  }
  if (layer == layers::Coin) {
    GameMnger* gm = GM.Get();
    if (!gm || gm->GS != GameState::Gameplay) return;  // the coin stays
    gm->AddCoins(2);
    replay::Recorder::CoinsPicked(2);
    SoundPlay(0);
    ReplayEffectAtBall(gm->OBJ_GetcoinEff, true);
    GetObject().GetScene().Destroy(contact.other);
  }
}

// With offFirst, an effect still showing from an earlier event goes off and on again, so it
// restarts at the new place.
void BallControl::ReplayEffectAtBall(const eng::ObjectRef& effect, bool offFirst) {
  eng::Object* fx = effect.Get();
  if (!fx) return;
  if (offFirst) fx->SetActive(false);
  fx->SetPosition(GetObject().Position());
  fx->SetActive(true);
}

// --- Sound and small operations ---

void BallControl::SoundPlay(int Nem) {
  eng::AudioSource* source = AS.Get();
  if (!source || Nem < 0 || Nem >= static_cast<int>(Sound.size())) return;
  source->SetClip(Sound[Nem]);
  source->Play();
}

// Keeps x, where the throws have carried the ball, and restores only y and z.
void BallControl::BallPosReset() {
  eng::Object& ball = GetObject();
  ball.SetPosition({ball.Position().x, kStartY, kStartZ});
}

void BallControl::JumpDown() {
  eng::Tweens::Move(&GetObject(), {0.0f, -3.0f, 0.0f}, 1.5f).SetEase(eng::Ease::OutBounce);
}

void BallControl::EffectHide() {
  if (GameMnger* gm = GM.Get()) GameMnger::SetActive(gm->OBJ_GetcoinEff, false);
}
