// The clock as the frame function feeds it: a long real gap counts as kMaxFrameTime, so the game
// time, the fixed physics steps and the waits all move by that much and no more.
#include <gtest/gtest.h>

#include "engine/app/Frame.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "tests/time/TimeFixture.h"

namespace timetest {
namespace {

struct RealFeed : eng::FrameFeed {
  float seconds = 1.0f / 60.0f;
  std::optional<float> RealSeconds() override { return seconds; }
};

eng::Routine WaitThen(float wait, Probe* p) {
  co_await eng::WaitSeconds(wait);
  p->finished = true;
}

struct Gap {
  float real;        ///< seconds the frame really lasted
  float timeScale;
  float unscaled;    ///< what the clock counts
  float scaled;
};

class ClockGaps : public FrameTest, public ::testing::WithParamInterface<Gap> {};

TEST_P(ClockGaps, CountAtMostTheLongestFrame) {
  const Gap g = GetParam();
  eng::Physics::Clear();
  eng::Time::SetTimeScale(g.timeScale);
  Probe p;
  eng::Routines::Start(*NewRunner("R"), "Wait", WaitThen(0.2f, &p));
  RealFeed feed;
  feed.seconds = g.real;
  const long long steps = eng::Physics::StepCount();
  ASSERT_EQ(eng::RunFrame(feed), eng::FrameResult::Ran);
  EXPECT_FLOAT_EQ(eng::Time::UnscaledDeltaTime(), g.unscaled);
  EXPECT_FLOAT_EQ(eng::Time::DeltaTime(), g.scaled);
  EXPECT_NEAR(eng::Time::GameTime(), g.scaled, 1e-6);
  EXPECT_NEAR(eng::Time::RealTime(), g.unscaled, 1e-6);
  // Fixed steps of game time: a stall of any length runs only what the clamped frame holds.
  EXPECT_EQ(eng::Physics::StepCount() - steps, static_cast<long long>(g.scaled / eng::Physics::kFixedStep + 1e-4));
  EXPECT_FALSE(p.finished) << "a 0.2 s wait outlasts any one frame";
  eng::Time::SetTimeScale(1.0f);
  eng::Physics::Clear();
}

INSTANTIATE_TEST_SUITE_P(Table, ClockGaps,
                         ::testing::Values(Gap{1.0f / 60.0f, 1.0f, 1.0f / 60.0f, 1.0f / 60.0f},
                                           Gap{0.1f, 1.0f, 0.1f, 0.1f},
                                           Gap{5.0f, 1.0f, eng::Time::kMaxFrameTime, eng::Time::kMaxFrameTime},
                                           Gap{5.0f, 1.5f, eng::Time::kMaxFrameTime, 1.5f * eng::Time::kMaxFrameTime},
                                           Gap{-1.0f, 1.0f, 0.0f, 0.0f}));

TEST_F(FrameTest, AStallDoesNotReleaseALongerWaitAtOnce) {
  Probe p;
  eng::Routines::Start(*NewRunner("R"), "Wait", WaitThen(1.0f, &p));
  RealFeed feed;
  feed.seconds = 30.0f;  // a debugger stop
  for (int i = 0; i < 9; ++i) eng::RunFrame(feed);
  EXPECT_FALSE(p.finished) << "nine stalled frames are 0.9 s of game time";
  eng::RunFrame(feed);
  eng::RunFrame(feed);
  EXPECT_TRUE(p.finished);
}

}  // namespace
}  // namespace timetest
