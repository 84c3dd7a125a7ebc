#pragma once
// What the player can see of the play field: the main camera's frustum on a 9:16 screen, less
// the band at the top where the score sits, and the drum, which hides whatever is still behind
// its crest. A piece is in view while a corner of its collider's box is inside that part of the
// frustum and the line from the camera to the corner clears the drum.
#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"
#include "tests/field/PlayHarness.h"

namespace fieldtest {

struct FieldView {
  static constexpr float kScoreBand = 0.17f;  ///< the top of the screen, where the score's pill sits

  glm::mat4 clip{1.0f};
  glm::vec3 eye{0.0f};
  glm::vec3 centre{0.0f};  ///< the drum's
  float radius = 0.0f;
  double ballAngle = 0.0;  ///< degrees from the top toward +z
  bool wholeScreen = false;  ///< the band under the score counts as in view too

  static FieldView Of(PlayHarness& h) {
    GameMnger& gm = h.Gm();
    const auto* cam = gm.GetObject().GetComponent<eng::Camera>();
    FieldView v;
    v.clip = cam->ProjectionMatrix(9.0f / 16.0f) * cam->ViewMatrix();
    v.eye = gm.GetObject().Position();
    v.centre = h.Cylinder().Position();
    v.radius = 0.5f * std::abs(h.Cylinder().LossyScale().y);
    v.ballAngle = v.AngleOf(h.Ball().GetObject().Position());
    return v;
  }

  double AngleOf(const glm::vec3& p) const { return glm::degrees(std::atan2(p.z - centre.z, p.y - centre.y)); }
  /// The point turned with the drum by `deg`.
  glm::vec3 Turned(const glm::vec3& p, double deg) const {
    const double a = glm::radians(deg);
    const double y = p.y - centre.y, z = p.z - centre.z;
    return {p.x, static_cast<float>(centre.y + y * std::cos(a) - z * std::sin(a)),
            static_cast<float>(centre.z + y * std::sin(a) + z * std::cos(a))};
  }
  bool InFrustum(const glm::vec3& p) const {
    const glm::vec4 c = clip * glm::vec4(p, 1.0f);
    const float top = wholeScreen ? 1.0f : 1.0f - 2.0f * kScoreBand;
    return c.w > 0.0f && std::abs(c.x) <= c.w && c.y >= -c.w && c.y <= top * c.w &&
           std::abs(c.z) <= c.w;
  }
  /// The line from the eye to p clears the drum (it may touch it at p itself).
  bool Clear(const glm::vec3& p) const {
    const glm::dvec2 e(eye.y - centre.y, eye.z - centre.z), q(p.y - centre.y, p.z - centre.z);
    const glm::dvec2 d = q - e;
    const double t = std::clamp(-glm::dot(e, d) / glm::dot(d, d), 0.0, 1.0);
    return glm::length(e + d * t) >= radius - 1e-3;
  }
  bool Sees(const std::vector<glm::vec3>& corners) const {
    return std::any_of(corners.begin(), corners.end(), [&](const glm::vec3& c) { return InFrustum(c) && Clear(c); });
  }
};

/// Points of a collider's box (a sphere's bounding box) in its object's space: its corners, the
/// middles of its edges and faces, and its centre, so that a box wider than the view is seen
/// by its middle.
inline std::vector<glm::vec3> LocalCorners(const eng::Collider& collider) {
  const eng::Collider::ShapeDesc d = collider.Describe();
  const glm::vec3 half = d.kind == eng::Collider::ShapeDesc::Kind::Box ? d.size * 0.5f : glm::vec3(d.radius);
  std::vector<glm::vec3> out;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z) out.push_back(d.center + glm::vec3(x, y, z) * half);
  return out;
}

/// The same points in the world, for a live object.
inline std::vector<glm::vec3> WorldCorners(const eng::Object& o, const eng::Collider& collider) {
  std::vector<glm::vec3> out = LocalCorners(collider);
  const glm::mat4 m = o.LocalToWorld();
  for (glm::vec3& c : out) c = glm::vec3(m * glm::vec4(c, 1.0f));
  return out;
}

}  // namespace fieldtest
