/*
 * Records the target's rest pose in Start, then places and scales the shadow from it each frame,
 * so the target must be at its road height when Start runs.
 */
#include "game/BlobShadow.h"

#include <algorithm>

#include "engine/physics/Physics.h"

ENG_DEFINE_COMPONENT(BlobShadow, "BlobShadow")

void BlobShadow::Reflect(eng::TypeBuilder<BlobShadow>& b) {
  b.Field("target", &BlobShadow::target).Required();
  b.Field("Fade", &BlobShadow::Fade);
}

void BlobShadow::Start() {
  eng::Object& self = GetObject();
  scale_ = self.LocalScale();
  if (eng::Object* t = target.Get()) {
    offset_ = self.Position() - t->Position();
    restY_ = t->Position().y;
    eng::Physics::DrawWith(self, *t);
  }
}

void BlobShadow::Update() {
  const eng::Object* t = target.Get();
  if (!t) return;
  eng::Object& self = GetObject();
  const glm::vec3 p = self.Position();
  self.SetPosition({t->Position().x + offset_.x, p.y, p.z});
  const float height = std::max(0.0f, t->Position().y - restY_);
  // With Fade 0.35 and a height of 3 the factor is 1 / 2.05, about 0.49; at or below rest height
  // it is 1.
  self.SetLocalScale(scale_ * (1.0f / (1.0f + Fade * height)));
}
