// Delayed calls: due time, order, cancel by name, dropped with their owner, unknown names; and
// every game-time clock (waits, delayed calls, delayed destroys) landing on the same frame.
#include <cmath>

#include "TimeFixture.h"

namespace {

using timetest::Runner;
using Lines = std::vector<std::string>;

using InvokeTest = timetest::FrameTest;

TEST_F(InvokeTest, RunsInTheFrameThatReachesItsDueTime) {
  Runner* r = NewRunner("R");
  Frames(10);
  ASSERT_TRUE(eng::Invoke::After(*r, "Ping", 1.0f));
  EXPECT_EQ(eng::Invoke::Pending(*r, "Ping"), 1);
  EXPECT_EQ(eng::Invoke::Pending("Ping"), 1);
  Frames(59);
  EXPECT_TRUE(r->calls.empty());
  Frame();
  EXPECT_EQ(r->calls, (Lines{"Ping@70"}));
  EXPECT_EQ(eng::Invoke::Pending("Ping"), 0);
  Frames(60);
  EXPECT_EQ(r->calls.size(), 1u) << "runs once";
}

TEST_F(InvokeTest, NoDelayRunsInTheSameFrameWhenScheduledInUpdate) {
  Runner* r = NewRunner("R");
  r->onUpdate = [](Runner& self) {
    if (eng::Time::FrameCount() == 3) {
      eng::Invoke::After(self, "Ping", 0.0f);
      eng::Invoke::After(self, "Pong", -5.0f);  // a negative delay counts as none
    }
  };
  Frames(5);
  EXPECT_EQ(r->calls, (Lines{"Ping@3", "Pong@3"}));
}

TEST_F(InvokeTest, DueCallsRunInDueOrderThenInTheOrderScheduled) {
  Runner* r = NewRunner("R");
  eng::Invoke::After(*r, "Pong", 0.5f);
  eng::Invoke::After(*r, "Ping", 0.5f);
  eng::Invoke::After(*r, "Say", 0.45f);
  Frames(40);
  EXPECT_EQ(r->calls, (Lines{"Say()@27", "Pong@30", "Ping@30"}));
}

TEST_F(InvokeTest, OperationsWithAnArgumentGetItsZeroValue) {
  Runner* r = NewRunner("R");
  eng::Invoke::After(*r, "Add", 0.0f);
  eng::Invoke::After(*r, "Say", 0.0f);
  Frame();
  EXPECT_EQ(r->calls, (Lines{"Add(0)@1", "Say()@1"}));
}

TEST_F(InvokeTest, ACallScheduledByACallWaitsForTheNextFrame) {
  Runner* r = NewRunner("R");
  eng::Invoke::After(*r, "Chain", 0.0f);
  Frames(2);
  EXPECT_EQ(r->calls, (Lines{"Chain@1", "Ping@2"}));
}

TEST_F(InvokeTest, CancelByName) {
  Runner* r = NewRunner("R");
  Runner* other = NewRunner("O");
  eng::Invoke::After(*r, "Ping", 0.5f);
  eng::Invoke::After(*r, "Ping", 0.7f);
  eng::Invoke::After(*r, "Pong", 0.5f);
  eng::Invoke::After(*other, "Ping", 0.5f);
  EXPECT_EQ(eng::Invoke::Pending(*r, "Ping"), 2);
  EXPECT_EQ(eng::Invoke::Pending("Ping"), 3);
  eng::Invoke::Cancel(*r, "Ping");
  eng::Invoke::Cancel(*r, "NoSuchOp");  // nothing pending under it: a no-op
  EXPECT_EQ(eng::Invoke::Pending(*r, "Ping"), 0);
  EXPECT_EQ(eng::Invoke::Pending("Ping"), 1);
  Frames(60);
  EXPECT_EQ(r->calls, (Lines{"Pong@30"}));
  EXPECT_EQ(other->calls, (Lines{"Ping@30"}));

  eng::Invoke::After(*r, "Ping", 0.1f);
  eng::Invoke::After(*r, "Pong", 0.1f);
  eng::Invoke::CancelAll(*r);
  Frames(10);
  EXPECT_EQ(r->calls, (Lines{"Pong@30"}));
}

TEST_F(InvokeTest, CallsDieWithTheirOwner) {
  Runner* a = NewRunner("A");
  Runner* b = NewRunner("B");
  eng::Invoke::After(*a, "Ping", 0.5f);
  eng::Invoke::After(*b, "Ping", 0.5f);
  scene.Destroy(&a->GetObject());
  scene.DestroyImmediate(&b->GetObject());
  EXPECT_EQ(eng::Invoke::Pending("Ping"), 1) << "A lives until the end of the frame";
  Frame();
  EXPECT_EQ(eng::Invoke::Pending("Ping"), 0);
  // New objects take the freed slots; the old calls must not find them.
  Runner* c = NewRunner("C");
  Runner* d = NewRunner("D");
  Frames(60);
  EXPECT_TRUE(c->calls.empty());
  EXPECT_TRUE(d->calls.empty());
}

TEST_F(InvokeTest, AnUnknownOperationSchedulesNothing) {
  Runner* r = NewRunner("R");
  EXPECT_FALSE(eng::Invoke::After(*r, "Pnig", 0.1f));
  EXPECT_EQ(eng::Invoke::Pending("Pnig"), 0);
  Frames(10);
  EXPECT_TRUE(r->calls.empty());
}

// A wait, a delayed call and a delayed destroy of one second, begun together, all end in the
// frame whose game time first reaches one second: 60 / scale frames later.
eng::Routine MarkAfter(float seconds, uint64_t* frame) {
  co_await eng::WaitSeconds(seconds);
  *frame = eng::Time::FrameCount();
}

class GameClocksAgree : public timetest::FrameTest, public ::testing::WithParamInterface<float> {};

TEST_P(GameClocksAgree, OnTheFrameOfTheDueTime) {
  const float scale = GetParam();
  const uint64_t expected = static_cast<uint64_t>(std::lround(60.0 / scale));
  eng::Time::SetTimeScale(scale);
  Frames(7);  // start somewhere other than zero
  Runner* r = NewRunner("R");
  Runner* doomed = NewRunner("Doomed");
  const eng::ObjectRef doomedRef(&doomed->GetObject());
  uint64_t waitFrame = 0, destroyFrame = 0;
  eng::Routines::Start(*r, "Wait", MarkAfter(1.0f, &waitFrame));
  eng::Invoke::After(*r, "Ping", 1.0f);
  scene.Destroy(&doomed->GetObject(), 1.0f);
  for (uint64_t f = 0; f < 2 * expected + 10; ++f) {
    Frame();
    if (!doomedRef && !destroyFrame) destroyFrame = eng::Time::FrameCount();
  }
  EXPECT_EQ(waitFrame, 7 + expected);
  EXPECT_EQ(r->calls, (Lines{"Ping@" + std::to_string(7 + expected)}));
  EXPECT_EQ(destroyFrame, 7 + expected);
}

INSTANTIATE_TEST_SUITE_P(Scales, GameClocksAgree,
                         ::testing::Values(1.0f, 0.5f, 2.0f, 0.3f, 0.25f, 1.5f, 0.6f, 0.8f, 1.2f, 0.75f, 0.4f, 0.12f,
                                           0.048f, 0.004f,
                                           // scales whose scaled frame time rounds below 1/n of a second
                                           60.0f / 29, 60.0f / 62, 60.0f / 199));

}  // namespace
