// Random tracks and skins on the play scene: a pick never repeats the one in use, every other
// one comes up, and what is shown always agrees with the fields (the cylinder's material and the
// sky for tracks; exactly the worn skin on the ball, the rest on the shelf, for skins).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/render/Sky.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"
#include "save/Keys.h"
#include "save/SavedValues.h"
#include "tests/field/PlayHarness.h"

namespace {

class RandomPicks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(fieldtest::PlayHarness::Boot(error)) << error;
    play.Launch();
  }
  fieldtest::PlayHarness play;
};

constexpr int kPicks = 400;

// The sky's colour of each track as the game's table gives it, in bytes.
constexpr int kSkyRows[20][3] = {
    {49, 51, 60},  {100, 65, 95}, {110, 85, 50}, {70, 60, 50},  {49, 51, 60},  {60, 80, 95},   {100, 80, 50},
    {70, 45, 85},  {50, 70, 85},  {100, 80, 70}, {49, 51, 60},  {70, 85, 85},  {45, 75, 120},  {60, 60, 70},
    {110, 90, 50}, {50, 80, 100}, {25, 105, 115}, {75, 85, 95}, {0, 45, 90},   {80, 0, 200},
};

// The sky shows track's row (alpha 0).
::testing::AssertionResult SkyIsRow(int track) {
  const glm::vec4 c = eng::Sky::GetColor("_Color1");
  const int* row = kSkyRows[track];
  const glm::vec4 want(row[0] / 255.0f, row[1] / 255.0f, row[2] / 255.0f, 0.0f);
  if (glm::length(c - want) < 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "track " << track << ": sky (" << c.r * 255 << ", " << c.g * 255 << ", "
                                       << c.b * 255 << ", " << c.a << "), want (" << row[0] << ", " << row[1] << ", "
                                       << row[2] << ", 0)";
}

TEST_F(RandomPicks, EveryTrackHasItsSkyRow) {
  GameMnger& gm = play.Gm();
  for (int track = 0; track < 20; ++track) {
    gm.Num_TempTrack = track;
    gm.TrackColor();
    EXPECT_TRUE(SkyIsRow(track));
  }
  // Outside 0..19 the sky is left as it is.
  for (int outside : {-1, 20}) {
    gm.Num_TempTrack = outside;
    gm.TrackColor();
    EXPECT_TRUE(SkyIsRow(19)) << "track " << outside;
  }
}

TEST_F(RandomPicks, TrackIsNeverTheOneInUseAndIsNotSaved) {
  GameMnger& gm = play.Gm();
  ASSERT_EQ(gm.Mat_Cylinder.size(), 20u);
  std::set<int> seen;
  for (int i = 0; i < kPicks; ++i) {
    const int before = gm.Num_CurrentTrack;
    gm.RandomTrack();
    ASSERT_NE(gm.Num_CurrentTrack, before) << "pick " << i;
    ASSERT_EQ(gm.Num_TempTrack, gm.Num_CurrentTrack);
    const auto* renderer = play.Cylinder().GetComponent<eng::MeshRenderer>();
    ASSERT_EQ(renderer->SharedMaterial(), gm.Mat_Cylinder[static_cast<size_t>(gm.Num_CurrentTrack)].Get());
    ASSERT_TRUE(SkyIsRow(gm.Num_CurrentTrack)) << "pick " << i;
    seen.insert(gm.Num_CurrentTrack);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(save::SavedValues::Read(save::keys::Track), 0);
  // The sky shows the last pick's colour: track 20 (index 19) is the only one with no green.
  gm.Num_TempTrack = 19;
  gm.TrackColor();
  EXPECT_NEAR(eng::Sky::GetColor("_Color1").g, 0.0f, 1e-6f);
  EXPECT_NEAR(eng::Sky::GetColor("_Color1").b, 200.0f / 255.0f, 1e-6f);
}

TEST_F(RandomPicks, SkinIsNeverTheOneWornAndExactlyItIsOnTheBall) {
  GameMnger& gm = play.Gm();
  BallControl& ball = play.Ball();
  ASSERT_EQ(gm.OBJ_Skins.size(), 36u);
  ASSERT_EQ(ball.Skins.size(), 36u);
  gm.Num_RandomSkin = 1;
  std::set<int> seen;
  for (int i = 0; i < kPicks; ++i) {
    const int before = gm.Num_CurrentSkin;
    gm.RandomSkins();
    const int worn = gm.Num_CurrentSkin;
    ASSERT_NE(worn, before) << "pick " << i;
    ASSERT_EQ(ball.OBJ_CurrentBall.Get(), ball.Skins[static_cast<size_t>(worn)].Get());
    for (int s = 0; s < 36; ++s) {
      const eng::Object* skin = ball.Skins[static_cast<size_t>(s)].Get();
      ASSERT_EQ(skin->Parent(), s == worn ? gm.OBJ_Ball.Get() : ball.OBJ_SkinsList.Get()) << "skin " << s;
    }
    seen.insert(worn);
  }
  EXPECT_EQ(seen.size(), 36u);
  // The worn skin sits on the ball where the default one did.
  EXPECT_NEAR(glm::length(ball.OBJ_CurrentBall.Get()->Position() - gm.OBJ_Ball.Get()->Position()), 0.0f, 1e-4f);
}

}  // namespace
