// Touch steering: follow the finger sideways, creep forward.
#include "field/PlayerMovement.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

// Moves the object by setting its position directly, first sideways towards the pointer and then
// forward, in the same Update.
ENG_DEFINE_COMPONENT(PlayerMovement, "PlayerMovement")

void PlayerMovement::Reflect(eng::TypeBuilder<PlayerMovement>& b) {
  b.Field("SpeedOfTheBall", &PlayerMovement::SpeedOfTheBall);
  b.Field("Damping", &PlayerMovement::Damping);
}

void PlayerMovement::Update() {
  eng::Object& self = GetObject();
  if (eng::Input::PointerHeld())
    if (const eng::Camera* cam = eng::Camera::Main()) {
      const eng::Ray ray = cam->ScreenPointToRay(eng::Input::PointerPosition());
      eng::RaycastHit hit;
      // When the ray hits nothing there is no sideways step, but the forward step still happens.
      if (eng::Physics::Raycast(ray.origin, ray.direction, hit)) {
        const glm::vec3 p = self.Position();
        const glm::vec3 goal{hit.point.x, p.y, p.z};
        const glm::vec3 d = goal - p;
        const float len = glm::length(d);
        // A gap within Damping is closed exactly, which avoids overshoot; with Damping 0.2 and a
        // gap of 1 the step is 0.2.
        self.SetPosition(len <= Damping || len == 0.0f ? goal : p + d * (Damping / len));
      }
    }
  const glm::vec3 p = self.Position();
  // The clamp means a negative speed cannot move the object backwards.
  const float t = std::clamp(SpeedOfTheBall, 0.0f, 1.0f);
  self.SetPosition(p + glm::vec3(0.0f, 0.0f, 1.0f) * t);
}
