// Ease curves against values worked out on the side from the textbook formulas (Penner's
// elastic written with its period 0.3 and phase shift 0.075, not the folded form the code uses).
#include <gtest/gtest.h>

#include "engine/tween/Ease.h"

namespace {

using eng::Ease;

struct Row {
  Ease ease;
  float values[7];  // at t = 0, 0.1, 0.25, 0.5, 0.75, 0.9, 1
};

constexpr float kTimes[7] = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f};

constexpr Row kTable[] = {
    {Ease::Linear, {0, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1}},
    {Ease::OutSine, {0, 0.156434465f, 0.382683432f, 0.707106781f, 0.923879533f, 0.987688341f, 1}},
    {Ease::OutQuart, {0, 0.3439f, 0.68359375f, 0.9375f, 0.99609375f, 0.9999f, 1}},
    {Ease::OutExpo, {0, 0.5f, 0.823223305f, 0.96875f, 0.994475728f, 0.998046875f, 1}},
    {Ease::OutElastic, {0, 1.25f, 0.911611652f, 1.015625f, 1.00552427f, 0.998046875f, 1}},
    {Ease::OutBounce, {0, 0.075625f, 0.47265625f, 0.765625f, 0.97265625f, 0.988125f, 1}},
    {Ease::InOutCubic, {0, 0.004f, 0.0625f, 0.5f, 0.9375f, 0.996f, 1}},
};

TEST(Ease, MatchesReferenceTable) {
  for (const Row& row : kTable)
    for (int i = 0; i < 7; ++i)
      EXPECT_NEAR(eng::EvaluateEase(row.ease, kTimes[i]), row.values[i], 2e-6f)
          << "ease " << static_cast<int>(row.ease) << " at t=" << kTimes[i];
}

TEST(Ease, EndPointsAreExactAndOutsideIsClamped) {
  for (const Row& row : kTable) {
    EXPECT_EQ(eng::EvaluateEase(row.ease, 0.0f), 0.0f) << static_cast<int>(row.ease);
    EXPECT_EQ(eng::EvaluateEase(row.ease, 1.0f), 1.0f) << static_cast<int>(row.ease);
    EXPECT_EQ(eng::EvaluateEase(row.ease, -0.5f), 0.0f) << static_cast<int>(row.ease);
    EXPECT_EQ(eng::EvaluateEase(row.ease, 1.5f), 1.0f) << static_cast<int>(row.ease);
  }
}

}  // namespace
