/*
 * Schedules the removal of its own object once, at the start, using the duration of the particle
 * effect beside it.
 */
#include "presentation/DestroyParticles.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "engine/render/ParticleEffect.h"

ENG_DEFINE_COMPONENT(DestroyParticles, "DestroyParticles")

void DestroyParticles::Reflect(eng::TypeBuilder<DestroyParticles>&) {}

void DestroyParticles::Start() {
  eng::Object& self = GetObject();
  const auto* effect = self.GetComponent<eng::ParticleEffect>();
  if (!effect) {
    // Nothing to wait for: the object goes now rather than staying for ever.
    eng::log::Error("DestroyParticles on '{}' has no particle effect beside it", self.Name());
    self.GetScene().Destroy(&self);
    // The return is needed because the line below reads the duration through effect, which is null
    // here.
    return;
  }
  self.GetScene().Destroy(&self, effect->Duration());
}
