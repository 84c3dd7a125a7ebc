// The removal zone.
#include "field/BoxDestroy.h"
#include "base/Layers.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

ENG_DEFINE_COMPONENT(BoxDestroy, "BoxDestroy")

void BoxDestroy::Reflect(eng::TypeBuilder<BoxDestroy>&) {}

void BoxDestroy::OnTriggerExit(const eng::Contact& contact) {
  // Leaving the volume is the cue, so an object stays whole while it is still crossing; a contact
  // without an object is ignored.
  if (!contact.other || contact.other->Layer() == layers::Ball) return;
  GetObject().GetScene().Destroy(contact.other);
}
