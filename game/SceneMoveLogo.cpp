/*
 * Plays the coin's drop on the logo screen, saves the FromLogo mark and schedules the change to
 * the play scene by the operation name registered in Reflect.
 */
#include "game/SceneMoveLogo.h"

#include "engine/core/Scene.h"
#include "engine/time/Invoke.h"
#include "engine/tween/Tween.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

ENG_DEFINE_COMPONENT(SceneMoveLogo, "SceneMoveLogo")

void SceneMoveLogo::Reflect(eng::TypeBuilder<SceneMoveLogo>& b) {
  b.Field("CoinObj", &SceneMoveLogo::CoinObj).Required();
  b.Field("CoinPos_x", &SceneMoveLogo::CoinPos_x);
  b.Field("CoinPos_y", &SceneMoveLogo::CoinPos_y);
  b.Op("SceneMove", &SceneMoveLogo::SceneMove);
}

void SceneMoveLogo::Start() {
  save::SavedValues::InstallKeyTable();
  if (eng::Object* coin = CoinObj.Get()) {
    const glm::vec3 p = coin->Position();
    CoinPos_x = p.x;
    // Raised by 0.5 and then tweened down by 0.5, the coin settles at its scene height: 2.0 goes
    // to 2.5 and back to 2.0.
    CoinPos_y = p.y + 0.5f;
    coin->SetPosition({CoinPos_x, CoinPos_y, 0.0f});
    eng::Tweens::Move(coin, {0.0f, -0.5f, 0.0f}, 1.0f).Relative().SetEase(eng::Ease::OutElastic);
  }
  save::SavedValues::Write(save::keys::FromLogo, 1);
  eng::Invoke::After(*this, "SceneMove", 2.0f);
}

void SceneMoveLogo::SceneMove() { eng::SceneManager::LoadScene("Play"); }
