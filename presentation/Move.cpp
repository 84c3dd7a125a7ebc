/*
 * Turns the values of its scene fields into one endless relative tween of its object, so the
 * object swings between its starting place and that place plus the offset.
 */
#include "presentation/Move.h"

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

ENG_DEFINE_COMPONENT(Move, "Move")

void Move::Reflect(eng::TypeBuilder<Move>& b) {
  b.Field("Num_X", &Move::Num_X);
  b.Field("Num_Y", &Move::Num_Y);
  b.Field("Num_Z", &Move::Num_Z);
  b.Field("Num_speed", &Move::Num_speed);
  b.Field("Num_delay", &Move::Num_delay);
  b.Field("OK_OutQuart", &Move::OK_OutQuart);
}

void Move::Start() {
  // Relative makes the vector an offset, not a target: from x 2 with Num_X 3 the object swings
  // between 2 and 5.
  eng::Tweens::MoveLocal(&GetObject(), {Num_X, Num_Y, Num_Z}, Num_speed, false)
      .Relative()
      .SetLoops(-1, eng::LoopType::Yoyo)
      .SetEase(OK_OutQuart ? eng::Ease::OutQuart : eng::Ease::Linear)
      .SetDelay(Num_delay);
}

// Ends every tween of the transform, whoever started it.
void Move::OnDisable() { eng::Tweens::Kill(&GetObject()); }
