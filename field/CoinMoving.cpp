// Reward coins: the flight into the coin counter. Each arrival saves the balance, so coins
// seen reaching the counter are kept even when the game ends before the next run.
#include "field/CoinMoving.h"

#include "engine/audio/AudioSource.h"
#include "engine/platform/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"

ENG_DEFINE_COMPONENT(CoinMoving, "CoinMoving")

void CoinMoving::Reflect(eng::TypeBuilder<CoinMoving>& b) {
  b.Field("GM", &CoinMoving::GM).Required();
  b.Field("AS", &CoinMoving::AS).Required();
  b.Field("target", &CoinMoving::target).Required();
  b.Field("Num_X", &CoinMoving::Num_X);
  b.Field("Num_Y", &CoinMoving::Num_Y);
  b.Field("StartTimer", &CoinMoving::StartTimer);
  b.Field("Pos", &CoinMoving::Pos);
  b.Field("Num_BonusCoin", &CoinMoving::Num_BonusCoin);
  b.Field("OK_LastCoin", &CoinMoving::OK_LastCoin);
}

void CoinMoving::OnEnable() { eng::Routines::Start(*this, "Moving", Moving()); }

void CoinMoving::ShowSprite(bool shown) {
  if (auto* sprite = GetObject().GetComponent<eng::SpriteRenderer>()) sprite->SetEnabled(shown);
}

namespace {
glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
  const glm::vec3 d = to - from;
  const float dist = glm::length(d);
  if (dist <= maxStep || dist == 0.0f) return to;
  return from + d / dist * maxStep;
}
}  // namespace

eng::Routine CoinMoving::Moving() {
  eng::Object& coin = GetObject();
  Pos = coin.Position();
  ShowSprite(false);
  co_await eng::WaitSeconds(StartTimer);

  ShowSprite(true);
  GameMnger* gm = GM.Get();
  if (gm && gm->Num_Sfx == 0)
    if (eng::AudioSource* sound = AS.Get()) sound->Play();
  const float speed = eng::Random::Range(1.5f, 2.0f);
  float timer = 0.0f;
  float step = 0.0f;
  while (true) {
    timer += eng::Time::DeltaTime();
    if (timer < kBurstSeconds) {
      // Completes on its first update: one burst step a frame, so the burst depends on the frame rate.
      eng::Tweens::MoveLocal(&coin, {Num_X, Num_Y, 0.0f}, 0.001f).Relative().SetEase(eng::Ease::OutExpo);
    } else {
      eng::Tweens::Kill(&coin);
      step = speed * eng::Time::DeltaTime();
      const eng::Object* goal = target.Get();
      const glm::vec3 goalPos = goal ? goal->Position() : coin.Position();
      coin.SetPosition(MoveTowards(coin.Position(), goalPos, step));
      const glm::vec3 left = goalPos - coin.Position();
      if (glm::dot(left, left) < 1e-10f) {
        gm = GM.Get();
        if (gm) {
          if (BallControl* ball = gm->BallC.Get()) ball->SoundPlay(6);
          gm->AddCoins(Num_BonusCoin);
          // Saved at once: a player who quits on the menu keeps what has reached the counter.
          gm->SaveCoins();
        }
        coin.SetPosition(Pos);
        ShowSprite(false);
        if (OK_LastCoin && gm) GameMnger::SetActive(gm->OBJ_PresentEff, false);
        co_return;
      }
    }
    co_await eng::NextFrame();
  }
}
