// A stage group's release routine. The group sits at the cylinder's centre; each box's place
// in the template fixes where on the turning cylinder it comes out.
#include "field/BoxControl.h"

#include "engine/core/Scene.h"
#include "field/BoxTimer.h"
#include "base/GameMnger.h"

ENG_DEFINE_COMPONENT(BoxControl, "BoxControl")

void BoxControl::Reflect(eng::TypeBuilder<BoxControl>& b) {
  b.Field("GM", &BoxControl::GM);
  b.Field("OBJ_BoxCroup", &BoxControl::OBJ_BoxCroup).Required();
  b.Field("Num_Box", &BoxControl::Num_Box);
  b.Op("GameStart", &BoxControl::GameStart);
  b.Op("BoxCtrlStop", &BoxControl::BoxCtrlStop);
  b.Op("GameoverDestroy", &BoxControl::GameoverDestroy);
}

void BoxControl::GameStart() { eng::Routines::Start(*this, "BoxCtrl", BoxCtrl()); }

void BoxControl::BoxCtrlStop() { eng::Routines::Stop(*this, "BoxCtrl"); }

void BoxControl::GameoverDestroy() {
  BoxCtrlStop();
  GetObject().GetScene().Destroy(&GetObject());
}

eng::Routine BoxControl::BoxCtrl() {
  GM = FindGameManager();
  GameMnger* gm = GM.Get();
  eng::Object& self = GetObject();
  if (!gm) co_return;
  gm->SetLiveStageGroup(self);
  while (true) {
    gm = GM.Get();
    if (!gm || gm->GS == GameState::Gameover || gm->GS == GameState::Main) {
      self.GetScene().Destroy(&self);
      co_return;
    }
    // The wait that has begun lets its box out whatever the state becomes meanwhile.
    const float wait = gm->Num_NextBlockTime;
    co_await eng::WaitSeconds(wait);
    gm = GM.Get();
    if (!gm || Num_Box < 0 || Num_Box >= static_cast<int>(OBJ_BoxCroup.size())) {
      self.GetScene().Destroy(&self);
      co_return;
    }
    if (eng::Object* box = OBJ_BoxCroup[Num_Box].Get()) {
      if (const BoxTimer* timer = box->GetComponent<BoxTimer>()) gm->SetNextBlockTime(timer->Num_StartTime);
      box->SetActive(true);
      box->SetParent(gm->OBJ_Cylinder.Get());
    }
    ++Num_Box;
    if (Num_Box < static_cast<int>(OBJ_BoxCroup.size())) {
      co_await eng::NextFrame();
      continue;
    }
    // Spent: the next group of the order takes over at this group's place.
    if (eng::Object* templ = gm->NextStageGroup())
      if (eng::Object* next = self.GetScene().Instantiate(*templ, self.Position(), self.Rotation()))
        if (auto* ctrl = next->GetComponent<BoxControl>()) ctrl->GameStart();
    self.GetScene().Destroy(&self);
    co_return;
  }
}
