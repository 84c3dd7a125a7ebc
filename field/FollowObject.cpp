#include "field/FollowObject.h"

#include "engine/physics/Physics.h"

ENG_DEFINE_COMPONENT(FollowObject, "FollowObject")

void FollowObject::Reflect(eng::TypeBuilder<FollowObject>& b) {
  b.Field("target", &FollowObject::target).Required();
  b.Field("offset", &FollowObject::offset);
}

void FollowObject::Start() {
  // Drawn with its target, which may be drawn between physics steps.
  if (eng::Object* t = target.Get()) eng::Physics::DrawWith(GetObject(), *t);
}

void FollowObject::Update() {
  if (const eng::Object* t = target.Get()) GetObject().SetPosition(t->Position() + offset);
}
