// The skin menu's slots. A skin is worn by being a child of the ball and put away by being a
// child of the shelf; re-parenting keeps world poses, so the shelf sits at the ball's place.
#include "progression/SkinSelect.h"

#include <fmt/format.h>

#include "engine/ui/Text.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"
#include "save/SavedValues.h"

ENG_DEFINE_COMPONENT(SkinSelect, "SkinSelect")

void SkinSelect::Reflect(eng::TypeBuilder<SkinSelect>& b) {
  b.Field("GM", &SkinSelect::GM).Required();
  b.Field("Num_Skin", &SkinSelect::Num_Skin);
  b.Field("OK_SpecialSkin", &SkinSelect::OK_SpecialSkin);
  b.Op("SkinStart", &SkinSelect::SkinStart);
  b.Op("SelectSkin", &SkinSelect::SelectSkin);
  b.Op("SelectSkin2", &SkinSelect::SelectSkin2);
}

void SkinSelect::Start() {
  save::SavedValues::InstallKeyTable();
  SkinStart();
}

void SkinSelect::SkinStart() {
  if (!OK_SpecialSkin) return;
  if (GameMnger* gm = GM.Get()) gm->SetText(gm->Txt_UnlockSkin, fmt::format("36/36"));
}

void SkinSelect::SelectSkin() {
  GameMnger* gm = GM.Get();
  if (!gm) return;
  gm->Num_RandomSkin = 0;
  SelectSkin2();
}

void SkinSelect::SelectSkin2() {
  GameMnger* gm = GM.Get();
  if (!gm) return;
  gm->Num_CurrentSkin = Num_Skin;
  if (gm->Num_RandomSkin != 0) gm->MoveSkinMark(gm->OBJ_RandomBTN);
  else gm->MoveSkinMark(eng::ObjectRef(&GetObject()));
  BallControl* ball = gm->BallC.Get();
  if (!ball) return;
  if (eng::Object* worn = ball->OBJ_CurrentBall.Get()) worn->SetParent(ball->OBJ_SkinsList.Get());
  if (Num_Skin < 0 || Num_Skin >= static_cast<int>(ball->Skins.size())) return;
  eng::Object* skin = ball->Skins[static_cast<size_t>(Num_Skin)].Get();
  if (skin) skin->SetParent(gm->OBJ_Ball.Get());
  ball->OBJ_CurrentBall = skin;
}
