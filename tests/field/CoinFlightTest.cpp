// A reward coin's flight, frame by frame: it bursts by its own step each frame for 0.8 s of game
// time after it shows up, then flies to its target at a speed drawn from 1.5 to 2.0 world units
// per second of game time.
#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "base/GameMnger.h"
#include "engine/time/Time.h"
#include "field/CoinMoving.h"
#include "tests/field/PlayHarness.h"

namespace {

class CoinFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(fieldtest::PlayHarness::Boot(error)) << error;
    play.Launch();
    effect = play.Gm().OBJ_PresentEff.Get();
    ASSERT_NE(effect, nullptr);
    effect->SetActive(false);
    // One coin flies: the others stay off.
    for (int i = 0; i < effect->ChildCount(); ++i)
      if (auto* c = effect->Child(i)->GetComponent<CoinMoving>()) {
        c->GetObject().SetActive(coin == nullptr);
        if (!coin) coin = c;
      }
    ASSERT_NE(coin, nullptr);
    coin->StartTimer = 0.0f;
    coin->Num_X = 0.01f;
    coin->Num_Y = 0.0f;
    coin->OK_LastCoin = false;
  }

  // Switches the coin on and runs its flight to the end; returns the frames of the burst (its
  // local x grew by Num_X) and the speeds of the flight's frames (world units a game second).
  void Fly(int& burstFrames, std::vector<float>& speeds) {
    effect->SetActive(true);
    burstFrames = 0;
    speeds.clear();
    glm::vec3 local = coin->GetObject().LocalPosition();
    glm::vec3 world = coin->GetObject().Position();
    const int coinsBefore = play.Gm().Num_Coins;
    bool flying = false;
    for (int frame = 0; frame < 60 * 20 && play.Gm().Num_Coins == coinsBefore; ++frame) {
      play.Frame();
      const glm::vec3 l = coin->GetObject().LocalPosition();
      const glm::vec3 w = coin->GetObject().Position();
      if (!flying && std::abs(l.x - local.x - coin->Num_X) < 1e-5f) ++burstFrames;
      else if (burstFrames > 0) flying = true;
      if (flying && play.Gm().Num_Coins == coinsBefore)
        speeds.push_back(glm::length(w - world) / eng::Time::DeltaTime());
      local = l;
      world = w;
    }
    EXPECT_GT(play.Gm().Num_Coins, coinsBefore) << "the coin never arrived";
    effect->SetActive(false);
    play.Frame();
  }

  fieldtest::PlayHarness play;
  eng::Object* effect = nullptr;
  CoinMoving* coin = nullptr;
};

TEST_F(CoinFlight, BurstsFor0_8GameSecondsAtEitherSpeedOfTheClock) {
  // 0.8 s at 1/60 s a frame is 48 frames (47 when the sum of frame times passes 0.8 early);
  // at half speed twice as many.
  for (const float scale : {1.0f, 0.5f}) {
    eng::Time::SetTimeScale(scale);
    int burst = 0;
    std::vector<float> speeds;
    Fly(burst, speeds);
    const int want = static_cast<int>(48 / scale);
    EXPECT_GE(burst, want - 1) << "time scale " << scale;
    EXPECT_LE(burst, want) << "time scale " << scale;
  }
}

TEST_F(CoinFlight, FliesAtASpeedFrom1_5To2) {
  float lowest = 99.0f, highest = 0.0f;
  for (int flight = 0; flight < 24; ++flight) {
    int burst = 0;
    std::vector<float> speeds;
    Fly(burst, speeds);
    ASSERT_GT(speeds.size(), 10u) << "flight " << flight;
    // A flight keeps one speed; its last step may be shorter (it stops on the target).
    for (size_t i = 1; i + 1 < speeds.size(); ++i) EXPECT_NEAR(speeds[i], speeds[1], 1e-2f) << "flight " << flight;
    lowest = std::min(lowest, speeds[1]);
    highest = std::max(highest, speeds[1]);
  }
  EXPECT_GE(lowest, 1.5f - 1e-2f);
  EXPECT_LE(highest, 2.0f + 1e-2f);
  // Draws spread over the range, not stuck at one end.
  EXPECT_GT(highest - lowest, 0.15f);
}

}  // namespace
