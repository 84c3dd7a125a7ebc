// The hop from a jump pad, frame by frame: up 3 in 0.5 s easing out (sine), then, after that
// half second, down 3 in 1.5 s bouncing (ease-out bounce), and back at the start height.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "base/GameMnger.h"
#include "base/Layers.h"
#include "engine/core/Scene.h"
#include "field/BallControl.h"
#include "tests/field/PlayHarness.h"

namespace {

double OutSine(double t) { return std::sin(t * glm::half_pi<double>()); }
double OutBounce(double t) {
  const double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) return t -= 1.5 / d, n * t * t + 0.75;
  if (t < 2.5 / d) return t -= 2.25 / d, n * t * t + 0.9375;
  return t -= 2.625 / d, n * t * t + 0.984375;
}

TEST(Hop, RisesEasingOutThenFallsBouncingAfterHalfASecond) {
  std::string error;
  ASSERT_TRUE(fieldtest::PlayHarness::Boot(error)) << error;
  fieldtest::PlayHarness play;
  play.Launch();
  BallControl& ball = play.Ball();
  eng::Object& body = ball.GetObject();
  const float start = body.Position().y;
  eng::Object* pad = body.GetScene().CreateObject("pad");
  pad->SetLayer(layers::JumpTrigger);
  eng::Contact contact;
  contact.other = pad;
  ball.OnTriggerEnter(contact);
  // Frame n has run n/60 s of the hop. The height above the start, at frames through the rise,
  // the wait at the top and the fall.
  struct Case {
    int frame;
    double height;
  };
  const Case cases[] = {
      {15, 3 * OutSine(0.5)},                 // halfway up
      {30, 3.0},                              // the top
      {45, 3.0 - 3 * OutBounce(0.25 / 1.5)},  // a quarter second into the fall
      {75, 3.0 - 3 * OutBounce(0.75 / 1.5)},  // halfway down
      {105, 3.0 - 3 * OutBounce(1.25 / 1.5)},
  };
  int at = 0;
  for (const Case& c : cases) {
    play.Frames(c.frame - at);
    at = c.frame;
    EXPECT_NEAR(body.Position().y - start, c.height, 1e-3) << "frame " << c.frame;
  }
  play.Frames(125 - at);
  EXPECT_NEAR(body.Position().y, BallControl::kStartY, 1e-5);
}

}  // namespace
