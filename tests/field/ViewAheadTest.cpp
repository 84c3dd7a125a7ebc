// How long each piece of every stage group is in view before it reaches the ball, measured from
// the play scene as it stands (FieldView: the main camera's frustum on a 9:16 screen below the
// score, and the drum's crest) and the drum's turn of 45 degrees a second. Obstacles must be in view for at least 2.0 s at time scale 1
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
#include "engine/render/MeshRenderer.h"
#include "field/BallControl.h"
#include "field/BoxControl.h"
#include "field/BoxTimer.h"
#include "base/GameMnger.h"
#include "tests/field/FieldView.h"
#include "tests/field/PlayHarness.h"

namespace fieldtest {
namespace {

constexpr double kTurn = 45.0;  // degrees a second at time scale 1
constexpr double kTopSpeed = 1.7;
constexpr double kMinLead = 2.0;      // seconds in view at time scale 1
constexpr double kMinLeadTop = 1.2;   // seconds in view at the top speed

using View = FieldView;

View ViewOf(PlayHarness& h) { return FieldView::Of(h); }

// A template object's point in the group's frame (the group sits at the drum's centre, unturned).
glm::vec3 InGroup(const eng::Object& o, glm::vec3 p, const eng::Object* root) {
  for (const eng::Object* at = &o; at && at != root; at = at->Parent())
    p = at->LocalPosition() + at->LocalRotation() * (at->LocalScale() * p);
  return p;
}

struct Lead {
  std::string what;
  double seconds = 0.0;  // in view before it reaches the ball, at time scale 1
  double shown = 0.0;    // comes into view, seconds after the group's first release
  double sinceRelease = 0.0;  // comes into view, seconds after its own box's release
};

// Every piece of the template with the seconds it is in view before its middle reaches the ball.
std::vector<Lead> LeadsOf(const eng::Object& templ, const View& v) {
  std::vector<Lead> out;
  double release = 0.0;
  for (const auto& ref : templ.GetComponent<BoxControl>()->OBJ_BoxCroup) {
    const eng::Object* box = ref.Get();
    for (const eng::Object* piece : box->Children()) {
      const auto* collider = piece->GetComponent<eng::Collider>();
      if (!collider) continue;
      std::vector<glm::vec3> corners;
      // What the player sees: the piece's looks (every mesh fits the unit cube; the shadow on
      // the road aside), else its collider.
      std::vector<const eng::Object*> looks;
      for (const eng::Object* child : piece->Children())
        if (child->Name() != "Shadow" && child->GetComponent<eng::MeshRenderer>()) looks.push_back(child);
      for (const eng::Object* look : looks)
        for (int x = -1; x <= 1; ++x)
          for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) corners.push_back(v.centre + InGroup(*look, glm::vec3(x, y, z) * 0.5f, &templ));
      if (looks.empty())
        for (const glm::vec3& c : LocalCorners(*collider)) corners.push_back(v.centre + InGroup(*piece, c, &templ));
      const glm::vec3 middle = v.centre + InGroup(*piece, collider->Describe().center, &templ);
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
      out.push_back({fmt::format("{}/{} ({})", box->Name(), piece->Name(), piece->LayerName()),
                     since < 0.0 ? 0.0 : (toBall - since) / kTurn, release + std::max(since, 0.0) / kTurn,
                     std::max(since, 0.0) / kTurn});
    }
    release += box->GetComponent<BoxTimer>()->Num_StartTime + 1.0 / 60.0;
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
    if (leastPad < 1e9) {
      EXPECT_GE(leastPad / kTopSpeed, kMinLeadTop) << "StageGroup" << i << ": a pad";
    }
  }
}

// Every piece, pads and towers too, is out of sight on the whole screen (the band under the
// score included) when its box is released: it comes into view over the crest, or from above
// the screen's top, never out of nothing in the middle of the road.
TEST_F(ViewAhead, EveryPieceComesIntoViewFromOutOfSight) {
  View v = ViewOf(h_);
  v.wholeScreen = true;
  const auto templates = h_.Templates();
  for (size_t i = 0; i < templates.size(); ++i)
    for (const Lead& l : LeadsOf(*templates[i], v))
      EXPECT_GT(l.sinceRelease, 0.0) << "StageGroup" << i << ": " << l.what << " is in view when its box is released";
}

// A new player's first run: the guide shows for 5 s and the stages begin after 4; the first
// obstacle must not come into view before the guide has gone.
TEST_F(ViewAhead, FirstObstacleShowsAfterTheTapGuide) {
  const View v = ViewOf(h_);
  GameMnger& gm = h_.Gm();
  double first = 1e9;
  for (const Lead& l : LeadsOf(*h_.Templates().at(0), v))
    if (l.what.find("Coll)") != std::string::npos) first = std::min(first, l.shown);
  const double shown = 4.0 + gm.Num_NextBlockTime + first;  // GameStart2, then the first wait
  std::printf("first run: the first obstacle comes into view %.2f s after the start, the guide goes at 5 s\n", shown);
  EXPECT_GE(shown, 5.0);
}

}  // namespace
}  // namespace fieldtest
