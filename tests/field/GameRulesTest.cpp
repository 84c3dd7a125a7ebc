// Rules of the game manager given as tables: the run's speed ceiling by score, and the upper
// layout offset from where the layout marker stands.
#include <gtest/gtest.h>

#include "base/GameMnger.h"
#include "tests/field/PlayHarness.h"

namespace {

TEST(GameRules, SpeedCeilingOfEveryBandAtBothEnds) {
  const struct {
    int score;
    float ceiling;
  } cases[] = {
      {1, 1.4f},    {49, 1.4f},   {50, 1.45f},  {99, 1.45f},  {100, 1.5f},  {199, 1.5f},   {200, 1.55f},
      {299, 1.55f}, {300, 1.6f},  {399, 1.6f},  {400, 1.65f}, {499, 1.65f}, {500, 1.7f},   {100000, 1.7f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(GameMnger::SpeedCeiling(c.score), c.ceiling) << "score " << c.score;
}

TEST(GameRules, UpperLayoutOffsetIsAThousandTimesTheMarkersShortfallFrom0_4) {
  std::string error;
  ASSERT_TRUE(fieldtest::PlayHarness::Boot(error)) << error;
  fieldtest::PlayHarness play;
  play.Launch();
  GameMnger& gm = play.Gm();
  eng::Object* marker = gm.StandardPos.Get();
  ASSERT_NE(marker, nullptr);
  const glm::vec3 p = marker->Position();
  for (const auto& [x, offset] : {std::pair{0.4f, 0.0f}, {0.39f, 10.0f}, {0.5f, -100.0f}, {0.25f, 150.0f}}) {
    marker->SetPosition({x, p.y, p.z});
    EXPECT_NEAR(gm.UpperLayoutOffset(), offset, 1e-3f) << "marker at x " << x;
  }
}

}  // namespace
