#include "field/FollowObject.h"

ENG_DEFINE_COMPONENT(FollowObject, "FollowObject")

void FollowObject::Reflect(eng::TypeBuilder<FollowObject>& b) {
  b.Field("target", &FollowObject::target).Required();
  b.Field("offset", &FollowObject::offset);
}

void FollowObject::Update() {
  if (const eng::Object* t = target.Get()) GetObject().SetPosition(t->Position() + offset);
}
