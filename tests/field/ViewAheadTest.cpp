// How long each piece of every stage group is in view before it reaches the ball, measured from
// the play scene as it stands: the main camera's frustum on a 9:16 screen, the drum's turn of 45
// degrees a second, and the drum itself, which hides whatever is still behind its crest. A piece
// is in view while a corner of its collider is inside the frustum, below the score at the top of
// the screen, and the line from the camera to that corner clears the drum. Obstacles must be in view for at least 2.0 s at time scale 1
// and 1.2 s at the top speed, 1.7; the ball must sit in the lower third of the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "field/BallControl.h"
#include "field/BoxControl.h"
#include "field/BoxTimer.h"
#include "game/GameMnger.h"
#include "tests/field/PlayHarness.h"

namespace fieldtest {
namespace {

constexpr double kTurn = 45.0;  // degrees a second at time scale 1
constexpr double kTopSpeed = 1.7;
constexpr double kMinLead = 2.0;      // seconds in view at time scale 1
constexpr double kMinLeadTop = 1.2;   // seconds in view at the top speed
constexpr float kScoreBand = 0.17f;   // the top of the screen, where the score's pill sits

struct View {
  glm::mat4 clip{1.0f};
  glm::vec3 eye{0.0f};
  glm::vec3 centre{0.0f};  // the drum's
  float radius = 0.0f;
  double ballAngle = 0.0;  // degrees from the top toward +z

  double AngleOf(const glm::vec3& p) const { return glm::degrees(std::atan2(p.z - centre.z, p.y - centre.y)); }
  // The point turned with the drum by `deg`.
  glm::vec3 Turned(const glm::vec3& p, double deg) const {
    const double a = glm::radians(deg);
    const double y = p.y - centre.y, z = p.z - centre.z;
    return {p.x, static_cast<float>(centre.y + y * std::cos(a) - z * std::sin(a)),
            static_cast<float>(centre.z + y * std::sin(a) + z * std::cos(a))};
  }
  // Inside the frustum and below the band at the top of the screen that the score covers.
  bool InFrustum(const glm::vec3& p) const {
    const glm::vec4 c = clip * glm::vec4(p, 1.0f);
    return c.w > 0.0f && std::abs(c.x) <= c.w && c.y >= -c.w && c.y <= (1.0f - 2.0f * kScoreBand) * c.w &&
           std::abs(c.z) <= c.w;
  }
  // The line from the eye to p clears the drum (it may touch it at p itself).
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

View ViewOf(PlayHarness& h) {
  GameMnger& gm = h.Gm();
  const auto* cam = gm.GetObject().GetComponent<eng::Camera>();
  View v;
  v.clip = cam->ProjectionMatrix(9.0f / 16.0f) * cam->ViewMatrix();
  v.eye = gm.GetObject().Position();
  v.centre = h.Cylinder().Position();
  v.radius = 0.5f * std::abs(h.Cylinder().LossyScale().y);
  v.ballAngle = v.AngleOf(h.Ball().GetObject().Position());
  return v;
}

// A template object's point in the group's frame (the group sits at the drum's centre, unturned).
glm::vec3 InGroup(const eng::Object& o, glm::vec3 p, const eng::Object* root) {
  for (const eng::Object* at = &o; at && at != root; at = at->Parent())
    p = at->LocalPosition() + at->LocalRotation() * (at->LocalScale() * p);
  return p;
}

struct Lead {
  std::string what;
  double seconds = 0.0;  // in view before it reaches the ball, at time scale 1
};

// Every piece of the template with the seconds it is in view before its middle reaches the ball.
std::vector<Lead> LeadsOf(const eng::Object& templ, const View& v) {
  std::vector<Lead> out;
  for (const auto& ref : templ.GetComponent<BoxControl>()->OBJ_BoxCroup) {
    const eng::Object* box = ref.Get();
    for (const eng::Object* piece : box->Children()) {
      const auto* collider = piece->GetComponent<eng::Collider>();
      if (!collider) continue;
      const eng::Collider::ShapeDesc d = collider->Describe();
      glm::vec3 half = d.kind == eng::Collider::ShapeDesc::Kind::Box ? d.size * 0.5f : glm::vec3(d.radius);
      std::vector<glm::vec3> corners;
      for (int i = 0; i < 8; ++i) {
        const glm::vec3 s((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
        corners.push_back(v.centre + InGroup(*piece, d.center + s * half, &templ));
      }
      const glm::vec3 middle = v.centre + InGroup(*piece, d.center, &templ);
      const double toBall = v.ballAngle - v.AngleOf(middle);
      // Step the drum from the release to the arrival; the lead runs from the last moment the
      // piece came into view.
      double since = -1.0;
      for (double a = 0.0; a <= toBall; a += 0.25) {
        std::vector<glm::vec3> now;
        for (const glm::vec3& c : corners) now.push_back(v.Turned(c, a));
        if (!v.Sees(now)) since = -1.0;
        else if (since < 0.0) since = a;
      }
      out.push_back({fmt::format("{}/{} ({})", box->Name(), piece->Name(), piece->Layer()),
                     since < 0.0 ? 0.0 : (toBall - since) / kTurn});
    }
  }
  return out;
}

class ViewAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(PlayHarness::Boot(error)) << error;
    h_.Launch();
  }
  PlayHarness h_;
};

TEST_F(ViewAhead, BallSitsInTheLowerThird) {
  const View v = ViewOf(h_);
  const glm::vec4 c = v.clip * glm::vec4(h_.Ball().GetObject().Position(), 1.0f);
  const double fromTop = (1.0 - c.y / c.w) / 2.0;
  std::printf("ball at %.0f %% of the screen height from the top\n", fromTop * 100.0);
  EXPECT_GE(fromTop, 2.0 / 3.0);
  EXPECT_LE(fromTop, 0.9) << "and not at the very bottom, with none of the road ahead of it";
  EXPECT_LE(std::abs(c.x / c.w), 0.05) << "in the middle";
}

TEST_F(ViewAhead, EveryObstacleIsInViewLongEnough) {
  const View v = ViewOf(h_);
  const auto templates = h_.Templates();
  for (size_t i = 0; i < templates.size(); ++i) {
    const std::vector<Lead> leads = LeadsOf(*templates[i], v);
    double least = 1e9, leastPad = 1e9;
    std::string which;
    for (const Lead& l : leads) {
      const bool obstacle = l.what.find("(Coll)") != std::string::npos || l.what.find("(BigColl)") != std::string::npos;
      if (obstacle && l.seconds < least) {
        least = l.seconds;
        which = l.what;
      }
      if (l.what.find("(JumpTrigger)") != std::string::npos) leastPad = std::min(leastPad, l.seconds);
    }
    std::printf("StageGroup%02zu: obstacles in view at least %.2f s at time scale 1, %.2f s at %.1f (%s)", i, least,
                least / kTopSpeed, kTopSpeed, which.c_str());
    if (leastPad < 1e9) std::printf("; pads %.2f s, %.2f s", leastPad, leastPad / kTopSpeed);
    std::printf("\n");
    EXPECT_GE(least, kMinLead) << "StageGroup" << i << ": " << which;
    EXPECT_GE(least / kTopSpeed, kMinLeadTop) << "StageGroup" << i << ": " << which;
  }
}

}  // namespace
}  // namespace fieldtest
