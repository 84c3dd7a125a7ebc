/*
 * Flips its object between two fixed orientations in an endless routine that Start launches and
 * that suspends between flips.
 */
#include "presentation/PlayGuide.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/platform/Log.h"

ENG_DEFINE_COMPONENT(PlayGuide, "PlayGuide")

void PlayGuide::Reflect(eng::TypeBuilder<PlayGuide>&) {}

void PlayGuide::Start() { eng::Routines::Start(*this, "PlayGuide", Flip()); }

eng::Routine PlayGuide::Flip() {
  co_await eng::WaitSeconds(0.4f);
  while (true) {
    eng::log::Info("PlayGuide");
    // Both rotations are absolute, so a pass never adds to the one before; here pi radians is the
    // half turn.
    GetObject().SetRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f)));
    co_await eng::WaitSeconds(0.6f);
    // The quaternion takes w first, so this is the identity rotation.
    GetObject().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    co_await eng::WaitSeconds(0.6f);
    co_await eng::NextFrame();
  }
}
