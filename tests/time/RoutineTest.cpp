// Timed routines: the resume rule (game time, with the time scale changing during a wait),
// next-frame waits, stop by name, and routines ending with their component.
#include "TimeFixture.h"

namespace timetest {

ENG_DEFINE_COMPONENT(Runner, "Runner")
void Runner::Reflect(eng::TypeBuilder<Runner>& b) {
  // These strings are the names that Invoke::After looks up, so renaming one here makes calls
  // under the old name schedule nothing.
  b.Op("Ping", &Runner::Ping);
  b.Op("Pong", &Runner::Pong);
  b.Op("Add", &Runner::Add);
  b.Op("Say", &Runner::Say);
  b.Op("Chain", &Runner::Chain);
}
// Each operation logs its name and the current frame, so one comparison of calls checks both order
// and timing: a run in frame 70 leaves "Ping@70".
void Runner::Ping() { calls.push_back("Ping@" + std::to_string(eng::Time::FrameCount())); }
void Runner::Pong() { calls.push_back("Pong@" + std::to_string(eng::Time::FrameCount())); }
// The argument is logged as well, which shows what a delayed call passes: a zero gives "Add(0)@1".
void Runner::Add(int n) { calls.push_back("Add(" + std::to_string(n) + ")@" + std::to_string(eng::Time::FrameCount())); }
void Runner::Say(const std::string& text) { calls.push_back("Say(" + text + ")@" + std::to_string(eng::Time::FrameCount())); }
void Runner::Chain() {
  calls.push_back("Chain@" + std::to_string(eng::Time::FrameCount()));
  // Even with no delay, a call scheduled from within a delayed call runs a frame later, giving
  // "Chain@1" and then "Ping@2".
  eng::Invoke::After(*this, "Ping", 0.0f);
}

}  // namespace timetest

namespace {

using timetest::Probe;
using timetest::Runner;

// Routine bodies take what they need as parameters (never captures: a coroutine lambda's closure
// dies before the coroutine runs).
eng::Routine WaitOnce(float seconds, Probe* p) {
  // Logs a frame on each side of the wait, so the difference between the two entries is the length
  // of the wait in frames.
  p->frames.push_back(eng::Time::FrameCount());
  ++p->steps;
  co_await eng::WaitSeconds(seconds);
  p->frames.push_back(eng::Time::FrameCount());
  ++p->steps;
  // Stays false when the routine is ended during its wait, which is how tests tell stopped from
  // completed.
  p->finished = true;
}

// Steps before it waits, so a routine left alone for n frames has n + 1 steps, the first taken
// inside Start.
eng::Routine EveryFrame(Probe* p) {
  while (true) {
    p->frames.push_back(eng::Time::FrameCount());
    ++p->steps;
    co_await eng::NextFrame();
  }
}

// Waits before it steps, so nothing is logged at the start and each entry marks a completed
// second.
eng::Routine EverySecond(Probe* p) {
  while (true) {
    co_await eng::WaitSeconds(1.0f);
    p->frames.push_back(eng::Time::FrameCount());
    ++p->steps;
  }
}

eng::Routine StopsItself(Probe* p) {
  ++p->steps;
  co_await eng::NextFrame();
  ++p->steps;
  eng::Routines::StopAll("Self");
  ++p->steps;  // runs on to the next wait, where it ends
  co_await eng::NextFrame();
  // Reached only if the stop was lost, so a correct run ends with 3 steps.
  ++p->steps;
}

eng::Routine SwitchesOwnerOff(eng::Object* obj, Probe* p) {
  // Puts the switch-off in a later resume rather than inside Start, so the owner goes inactive
  // while the routine is being run by the frame loop.
  co_await eng::NextFrame();
  ++p->steps;
  obj->SetActive(false);
  co_await eng::NextFrame();
  ++p->steps;
}

eng::Routine DestroysOwner(eng::Scene* scene, eng::Object* obj, Probe* p) {
  co_await eng::NextFrame();
  ++p->steps;
  // The routine is still executing when its owner goes, so its own state must last until the next
  // wait. From here on it touches only p, since obj is gone.
  scene->DestroyImmediate(obj);
  co_await eng::NextFrame();
  ++p->steps;
}

eng::Routine StartsAnother(Runner* owner, Probe* outer, Probe* inner) {
  ++outer->steps;
  // Runs Inner up to its first wait before returning, nested inside this routine's own step.
  eng::Routines::Start(*owner, "Inner", EveryFrame(inner));
  co_await eng::WaitSeconds(0.5f);
  ++outer->steps;
}

eng::Routine StopsByName(const char* name, Probe* p) {
  ++p->steps;
  eng::Routines::StopAll(name);
  // Counts a step after the stop, to show that stopping another routine does not interrupt the
  // caller.
  ++p->steps;
  co_await eng::NextFrame();
  ++p->steps;
}

// Starts a routine that, in its first step, stops this one by name: this one is still running
// (further up the stack) when it is stopped.
eng::Routine StartsItsStopper(Runner* owner, Probe* outer, Probe* inner) {
  ++outer->steps;
  // By the time Start returns, this routine has already been stopped by name, yet the step below
  // still runs. Only the wait after it ends the routine.
  eng::Routines::Start(*owner, "Stopper", StopsByName("Starter", inner));
  ++outer->steps;
  co_await eng::NextFrame();
  ++outer->steps;
}

using RoutineTest = timetest::FrameTest;

TEST_F(RoutineTest, OneSecondWaitResumesSixtyFramesLater) {
  Runner* r = NewRunner("R");
  Frames(10);
  Probe p;
  // Due at 10/60 + 1 = 70/60 seconds, which is frame 70.
  eng::Routines::Start(*r, "Wait", WaitOnce(1.0f, &p));  // begun at game time 10/60
  EXPECT_EQ(p.steps, 1) << "runs at once up to its first wait";
  Frames(59);
  EXPECT_EQ(p.steps, 1) << "frame 69 is still short of t + 1";
  Frame();
  EXPECT_EQ(p.steps, 2);
  EXPECT_EQ(p.frames, (std::vector<uint64_t>{10, 70}));
  EXPECT_TRUE(p.finished);
  EXPECT_EQ(eng::Routines::Count("Wait"), 0) << "a routine that returned is gone";
}

TEST_F(RoutineTest, WaitBegunInsideUpdateCountsFromThatFrame) {
  Runner* r = NewRunner("R");
  Probe p;
  r->onUpdate = [&p](Runner& self) {
    // Started in the middle of frame 10, the wait must still end in frame 70: the running frame's
    // time is neither counted again nor left out.
    if (eng::Time::FrameCount() == 10) eng::Routines::Start(self, "Wait", WaitOnce(1.0f, &p));
  };
  Frames(80);
  EXPECT_EQ(p.frames, (std::vector<uint64_t>{10, 70}));
}

struct ScaleChange {
  const char* label;
  float scaleAfter30;   ///< scale set after 30 frames of a 1 s wait at scale 1
  int framesAtIt;       ///< how long it stays (then back to 1), 0 for ever
  uint64_t resumeFrame; ///< frame of the resume, counted from the start
};
// Labels are used only for printing. The suite has no name generator, so they may hold spaces and
// commas.
void PrintTo(const ScaleChange& c, std::ostream* os) { *os << c.label; }

class RoutineScaleTest : public timetest::FrameTest, public ::testing::WithParamInterface<ScaleChange> {};

TEST_P(RoutineScaleTest, ScaleChangedDuringTheWait) {
  const ScaleChange& c = GetParam();
  Runner* r = NewRunner("R");
  Probe p;
  eng::Routines::Start(*r, "Wait", WaitOnce(1.0f, &p));
  Frames(30);  // half the wait
  eng::Time::SetTimeScale(c.scaleAfter30);
  // The limit turns a wait that never ends into a failed assertion instead of a hang.
  for (int f = 0; f < 2000 && !p.finished; ++f) {
    // f counts frames since the scale changed, so with framesAtIt at 100 exactly 100 frames run
    // paused before the scale returns to 1.
    if (c.framesAtIt > 0 && f == c.framesAtIt) eng::Time::SetTimeScale(1.0f);
    Frame();
  }
  ASSERT_TRUE(p.finished);
  EXPECT_EQ(p.frames.back(), c.resumeFrame);
}

// Each row starts with 30 frames at scale 1, leaving half a second of game time. The pause adds
// nothing, so 30 + 100 + 30 gives 160. Twenty frames at half speed cover 1/6 s, and the remaining
// 1/3 s takes 20 normal frames, which gives 70.
INSTANTIATE_TEST_SUITE_P(Table, RoutineScaleTest,
                         ::testing::Values(ScaleChange{"unchanged", 1.0f, 0, 60},
                                           ScaleChange{"half speed", 0.5f, 0, 90},   // 0.5 s at 1/120 a frame
                                           ScaleChange{"double speed", 2.0f, 0, 45}, // 0.5 s at 1/30 a frame
                                           ScaleChange{"slow motion", 0.3f, 0, 130}, // 0.5 s at 0.005 a frame
                                           ScaleChange{"paused for 100 frames", 0.0f, 100, 160},
                                           ScaleChange{"half for 20, then normal", 0.5f, 20, 70}));

TEST_F(RoutineTest, NextFrameResumesOncePerFrameEvenWhenPaused) {
  Runner* r = NewRunner("R");
  Frames(5);
  Probe p;
  eng::Routines::Start(*r, "Tick", EveryFrame(&p));
  EXPECT_EQ(p.frames, (std::vector<uint64_t>{5}));
  Frames(2);
  // Game time stands still from here, but frames 8 and 9 must still resume the routine, because
  // NextFrame counts frames and not time.
  eng::Time::SetTimeScale(0.0f);
  Frames(2);
  EXPECT_EQ(p.frames, (std::vector<uint64_t>{5, 6, 7, 8, 9}));
}

TEST_F(RoutineTest, StopByNameStopsEveryInstance) {
  Runner* r1 = NewRunner("R1");
  Runner* r2 = NewRunner("R2");
  Probe a, b, c, other;
  eng::Routines::Start(*r1, "Spin", EveryFrame(&a));
  eng::Routines::Start(*r1, "Spin", EveryFrame(&b));
  eng::Routines::Start(*r2, "Spin", EveryFrame(&c));
  eng::Routines::Start(*r1, "Other", EveryFrame(&other));
  EXPECT_EQ(eng::Routines::Count("Spin"), 3);
  EXPECT_EQ(eng::Routines::Count(*r1, "Spin"), 2);
  EXPECT_EQ(eng::Routines::Count(*r2, "Spin"), 1);
  EXPECT_EQ(eng::Routines::Count("Nothing"), 0);
  Frame();

  eng::Routines::Stop(*r1, "Spin");  // only r1's
  EXPECT_EQ(eng::Routines::Count("Spin"), 1);
  Frame();
  // One step from Start and one from the first frame; the stop came before the second.
  EXPECT_EQ(a.steps, 2);
  EXPECT_EQ(c.steps, 3);

  eng::Routines::StopAll("Spin");
  EXPECT_EQ(eng::Routines::Count("Spin"), 0);
  EXPECT_EQ(eng::Routines::Count("Other"), 1);
  Frames(3);
  EXPECT_EQ(a.steps, 2);
  EXPECT_EQ(b.steps, 2);
  EXPECT_EQ(c.steps, 3);
  // One step from Start, then one in each of the five frames run so far.
  EXPECT_EQ(other.steps, 6) << "another name is untouched";

  // Stopping what already ended, or a name never used, does nothing.
  eng::Routines::StopAll("Spin");
  eng::Routines::StopAll("Never");
  eng::Routines::Stop(*r2, "Spin");
  // Only "Other" is left, so the repeated stops did not touch or miscount it.
  EXPECT_EQ(eng::Routines::Total(), 1);
  // Given a component instead of a name, this ends whatever that component is running.
  eng::Routines::StopAll(*r1);
  EXPECT_EQ(eng::Routines::Total(), 0);
}

TEST_F(RoutineTest, ARoutineCanStopItselfByName) {
  Runner* r = NewRunner("R");
  Probe p, q;
  eng::Routines::Start(*r, "Self", StopsItself(&p));
  eng::Routines::Start(*r, "Self", EveryFrame(&q));
  Frames(3);
  EXPECT_EQ(p.steps, 3) << "it runs on to its next wait and ends there";
  // The first instance resumes ahead of this one and stops both, so this one keeps only the step
  // from Start. Resuming in another order would make it 2.
  EXPECT_EQ(q.steps, 1) << "the other instance under the name stopped too";
  EXPECT_EQ(eng::Routines::Count("Self"), 0);
}

TEST_F(RoutineTest, ARoutineStoppedFromARoutineItStartedEndsAtItsNextWait) {
  Runner* r = NewRunner("R");
  Probe outer, inner;
  eng::Routines::Start(*r, "Starter", StartsItsStopper(r, &outer, &inner));
  // All of this happens inside Start: the starter steps, the stopper steps, stops it and steps
  // again, then the starter takes its second step and ends at its wait.
  EXPECT_EQ(outer.steps, 2) << "it runs on to its next wait and ends there";
  EXPECT_EQ(inner.steps, 2);
  EXPECT_EQ(eng::Routines::Count("Starter"), 0);
  EXPECT_EQ(eng::Routines::Count("Stopper"), 1);
  Frames(2);
  EXPECT_EQ(outer.steps, 2);
  // The stopper was not under the stopped name, so it resumes once more and returns.
  EXPECT_EQ(inner.steps, 3);
  EXPECT_EQ(eng::Routines::Total(), 0);
}

TEST_F(RoutineTest, EndWhenTheObjectIsDisabledAndStayEnded) {
  eng::Object* parent = scene.CreateObject("P");
  Runner* r = NewRunner("R", parent);
  Probe p, q;
  eng::Routines::Start(*r, "Tick", EveryFrame(&p));
  eng::Routines::Start(*r, "Wait", WaitOnce(0.5f, &q));
  Frame();
  // Switching off the parent is enough to end routines on the child, and the counts drop at once,
  // without a frame in between.
  parent->SetActive(false);
  EXPECT_EQ(eng::Routines::Count("Tick"), 0);
  EXPECT_EQ(eng::Routines::Total(), 0);
  Frames(2);
  parent->SetActive(true);
  Frames(60);
  EXPECT_EQ(p.steps, 2) << "switching back on does not bring it back";
  // Its half second would have been over after 30 frames, so the 60 run here show it was ended and
  // not merely delayed.
  EXPECT_FALSE(q.finished);
  EXPECT_EQ(eng::Routines::Count("Tick"), 0);

  // The same for the component's own flag, even when switched back on before the next frame.
  eng::Routines::Start(*r, "Tick", EveryFrame(&p));
  // The routine has to end at the moment of switching off. A check made only once a frame would
  // find the component enabled again and miss it.
  r->SetEnabled(false);
  r->SetEnabled(true);
  Frames(3);
  // The two earlier steps plus the first step of the new routine, which ran inside Start.
  EXPECT_EQ(p.steps, 3);
  EXPECT_EQ(eng::Routines::Count("Tick"), 0);
}

TEST_F(RoutineTest, EndWhenTheObjectIsDestroyed) {
  Runner* r1 = NewRunner("R1");
  Runner* r2 = NewRunner("R2");
  Probe p1, p2;
  eng::Routines::Start(*r1, "Tick", EveryFrame(&p1));
  eng::Routines::Start(*r2, "Tick", EveryFrame(&p2));
  scene.Destroy(&r1->GetObject());  // at the end of the next frame
  Frame();
  EXPECT_EQ(p1.steps, 2) << "still runs in the frame it was destroyed";
  EXPECT_EQ(eng::Routines::Count("Tick"), 1);
  scene.DestroyImmediate(&r2->GetObject());
  // An immediate destroy ends its routines before it returns, unlike the deferred one above.
  EXPECT_EQ(eng::Routines::Count("Tick"), 0);
  Frames(3);
  EXPECT_EQ(p1.steps, 2);
  EXPECT_EQ(p2.steps, 2);
  // Fresh objects in the freed slots do not inherit anything.
  Runner* r3 = NewRunner("R3");
  Frames(2);
  // If routines were matched to owners by slot alone, the new object could pick up an old "Tick".
  EXPECT_EQ(eng::Routines::Count(*r3, "Tick"), 0);
}

TEST_F(RoutineTest, RoutineThatSwitchesOffOrDestroysItsOwnObject) {
  Runner* r1 = NewRunner("R1");
  Runner* r2 = NewRunner("R2");
  Probe p1, p2;
  eng::Routines::Start(*r1, "Off", SwitchesOwnerOff(&r1->GetObject(), &p1));
  eng::Routines::Start(*r2, "Gone", DestroysOwner(&scene, &r2->GetObject(), &p2));
  Frames(4);
  // Both routines finish the step in which they lose their owner and never take the one after the
  // next wait.
  EXPECT_EQ(p1.steps, 1);
  EXPECT_EQ(p2.steps, 1);
  EXPECT_EQ(eng::Routines::Total(), 0);
  // The switched-off object still counts; only the destroyed one is gone.
  EXPECT_EQ(scene.ObjectCount(), 1);
}

TEST_F(RoutineTest, RoutinesStartedInsideARoutineRunAtOnce) {
  Runner* r = NewRunner("R");
  Probe outer, inner;
  eng::Routines::Start(*r, "Outer", StartsAnother(r, &outer, &inner));
  EXPECT_EQ(outer.steps, 1);
  // Logged in frame 0, so the inner routine ran before any frame had passed.
  EXPECT_EQ(inner.frames, (std::vector<uint64_t>{0}));
  Frames(30);
  EXPECT_EQ(outer.steps, 2);
  // One step from Start plus 30 frames; the end of Outer does not end the routine it started.
  EXPECT_EQ(inner.steps, 31);
  EXPECT_EQ(eng::Routines::Count("Inner"), 1);
  EXPECT_EQ(eng::Routines::Count("Outer"), 0);
}

TEST_F(RoutineTest, AnInactiveComponentStartsNothing) {
  eng::Object* off = scene.CreateObject("Off");
  Runner* r = off->AddComponent<Runner>();
  off->SetActive(false);
  Probe p;
  eng::Routines::Start(*r, "Tick", EveryFrame(&p));
  // Not even the first step runs, unlike a start on an active component.
  EXPECT_EQ(p.steps, 0);
  EXPECT_EQ(eng::Routines::Count("Tick"), 0);
  off->SetActive(true);
  Frames(2);
  // The refused start is not kept for later, so activating the object does not release it.
  EXPECT_EQ(p.steps, 0);
}

TEST_F(RoutineTest, LongWaitsRepeatOnTheSecond) {
  Runner* r = NewRunner("R");
  Probe p;
  eng::Routines::Start(*r, "Clock", EverySecond(&p));
  Frames(600);
  // Each wait begins where the last ended, so ten seconds give ten resumes, 60 frames apart.
  ASSERT_EQ(p.frames.size(), 10u);
  // Gives 60 for the first entry and 600 for the last. A wait that overshot by one frame each time
  // would drift to 61, 122 and so on.
  for (size_t i = 0; i < p.frames.size(); ++i) EXPECT_EQ(p.frames[i], 60 * (i + 1));
  // This routine loops for ever, so it is still waiting here and Clear has something to remove.
  eng::Routines::Clear();
  EXPECT_EQ(eng::Routines::Total(), 0);
}

}  // namespace
