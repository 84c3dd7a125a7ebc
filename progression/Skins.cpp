// Skins: the skin menu and the random pick. Slots do the wearing (progression/SkinSelect).
// The choice is saved only when the menu closes; the main camera is orthographic exactly
// while the menu is open.
#include "engine/platform/Random.h"
#include "engine/render/Camera.h"
#include "engine/ui/LayoutBox.h"
#include "base/GameMnger.h"
#include "progression/SkinSelect.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

namespace {
// A random pick draws again when it hits the skin worn, this many draws in all.
constexpr int kRandomSkinDraws = 999;

void SetCoinsDepth(const eng::Ref<eng::LayoutBox>& coins, float z) {
  if (eng::LayoutBox* box = coins.Get()) {
    glm::vec3 p = box->GetObject().LocalPosition();
    p.z = z;
    box->GetObject().SetLocalPosition(p);
  }
}

void SetMainCameraOrthographic(bool orthographic) {
  if (eng::Camera* cam = eng::Camera::Main()) cam->orthographic = orthographic;
}
}  // namespace

void GameMnger::MoveSkinMark(const eng::ObjectRef& onto) {
  eng::Object* mark = OBJ_SkinSelect.Get();
  const eng::Object* place = onto.Get();
  if (mark && place) mark->SetPosition(place->Position());
}

void GameMnger::SkinMenuOpen() {
  GS = GameState::SkinMenu;
  SetMainCameraOrthographic(true);
  SetActive(OBJ_SkinMenu, true);
  SetCoinsDepth(Rect_Coins, -50.0f);
  SetActive(OBJ_MainMenu, false);
  if (Num_RandomSkin != 0) MoveSkinMark(OBJ_RandomBTN);
  else if (Num_CurrentSkin >= 0 && Num_CurrentSkin < static_cast<int>(OBJ_Skins.size()))
    MoveSkinMark(OBJ_Skins[static_cast<size_t>(Num_CurrentSkin)]);
}

void GameMnger::SkinMenuClose() {
  GS = GameState::Main;
  SetMainCameraOrthographic(false);
  SetActive(OBJ_SkinMenu, false);
  SetCoinsDepth(Rect_Coins, 0.0f);
  SetActive(OBJ_MainMenu, true);
  save::SavedValues::Write(save::keys::SelectSkin, Num_CurrentSkin);
  save::SavedValues::Write(save::keys::RandomSkin, Num_RandomSkin);
  if (Num_RandomSkin > 0) RandomSkins();
}

void GameMnger::SelectRandomSkin() {
  Num_RandomSkin = 1;
  MoveSkinMark(OBJ_RandomBTN);
}

void GameMnger::RandomSkins() {
  const int count = static_cast<int>(OBJ_Skins.size());
  for (int draw = 0; draw < kRandomSkinDraws; ++draw) {
    const int pick = eng::Random::Range(0, count);
    if (pick == Num_CurrentSkin) continue;
    const eng::Object* slot = OBJ_Skins[static_cast<size_t>(pick)].Get();
    if (auto* select = slot ? slot->GetComponent<SkinSelect>() : nullptr) select->SelectSkin2();
    return;
  }
}
