// The shrink zone.
#include "field/BoxScale.h"

#include "engine/tween/Tween.h"
#include "base/GameMnger.h"
#include "base/Layers.h"

ENG_DEFINE_COMPONENT(BoxScale, "BoxScale")

void BoxScale::Reflect(eng::TypeBuilder<BoxScale>& b) { b.Field("GM", &BoxScale::GM).Required(); }

void BoxScale::OnTriggerEnter(const eng::Contact& contact) {
  GameMnger* gm = GM.Get();
  if (!gm || gm->GS != GameState::Gameplay || !contact.other || contact.other->Layer() != layers::BigColl) return;
  // The tween below is relative, so the step is negative: an obstacle of local scale (2, 2, 2)
  // gets -1 on each axis and ends at 1, while (2, 4, 2) ends at (1, 3, 1).
  const float a = -0.5f * contact.other->LocalScale().x;
  eng::Tweens::ScaleLocal(contact.other, {a, a, a}, kShrinkTime).Relative().SetEase(eng::Ease::Linear);
}
