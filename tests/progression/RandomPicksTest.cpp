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
