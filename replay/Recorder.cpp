/*
 * Follows a run through one shared State. RunStarting takes a snapshot, StageOrderBuilt adds the
 * stage order, taps and other inputs append events stamped with frame and phase, and RunEnding
 * adds the result and hands the record to the sink. After BeginPlayback the same hooks turn round:
 * they give back the recorded order and taps, count coins apart and record nothing. The caller
 * must set the playback frame before the tap test of that frame.
 */
#include "replay/Recorder.h"

#include "replay/Daily.h"

#include <algorithm>
#include <utility>

#include "engine/app/Frame.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "base/GameMnger.h"

#ifndef SPINDREL_VERSION
#define SPINDREL_VERSION "0.0.0"
#endif

namespace replay {

namespace {

struct State {
  std::function<void(const RunRecord&)> sink;
  // Recording
  bool recording = false;
  RunRecord rec;
  uint64_t base = 0;          // Time::FrameCount() of the run's frame 0
  uint64_t acknowledged = 0;  // scripted changes that were the run's own inputs
  bool coinContinue = false;
  int coins = 0;
  // Playback
  const RunRecord* play = nullptr;
  uint32_t playFrame = 0;
  // Index into play->events that only moves forward during a playback, so playback frames must not
  // go backwards.
  size_t nextTap = 0;
  bool playEnded = false;
  int playCoins = 0;
};
State& S() {
  static State s;
  return s;
}

// Folds the engine's eight frame phases into the five a record stores.
Phase PhaseNow() {
  switch (eng::CurrentFramePhase()) {
    case eng::FramePhase::Between:
    case eng::FramePhase::Input: return Phase::Between;  // scenario lines run as the frame reads its input
    case eng::FramePhase::Clock: return Phase::Clock;
    case eng::FramePhase::Ui: return Phase::Ui;
    case eng::FramePhase::Physics:
    case eng::FramePhase::Updates: return Phase::Updates;
    case eng::FramePhase::Late:
    case eng::FramePhase::End: return Phase::Late;
  }
  return Phase::Updates;
}

// Frames before the clock moves belong to the frame that is about to begin.
uint64_t FrameNow(Phase p) { return eng::Time::FrameCount() + (p == Phase::Between || p == Phase::Clock ? 1 : 0); }

// A change between frames is the run's own when it is the one input just recorded.
void Acknowledge(Phase p) {
  State& s = S();
  // With 4 acknowledged, a count of 5 is taken as this input's own change; a count of 6 leaves a
  // gap, and RunEnding drops a run that ends with one.
  if (p == Phase::Between && eng::ScriptedChanges() == s.acknowledged + 1) s.acknowledged = eng::ScriptedChanges();
}

void Record(Kind kind) {
  State& s = S();
  const Phase p = PhaseNow();
  const uint64_t now = FrameNow(p);
  // Frames count from the run's start: base 101 and now 105 give 4. The test keeps an earlier
  // frame from wrapping to a huge number.
  const uint32_t frame = static_cast<uint32_t>(now > s.base ? now - s.base : 0);
  s.rec.events.push_back({frame, kind, p});
  Acknowledge(p);
}

}  // namespace

void Recorder::SetSink(std::function<void(const RunRecord&)> sink) { S().sink = std::move(sink); }

void Recorder::RunStarting(GameMnger& gm, bool leftmove) {
  State& s = S();
  if (s.play) return;
  s.recording = true;
  s.coins = 0;
  RunRecord r;
  r.version = SPINDREL_VERSION;
  r.seed = eng::Random::LastSeed();
  r.level = gm.Num_UserLevel;
  r.track = gm.Num_CurrentTrack;
  r.skin = gm.Num_CurrentSkin;
  if (gm.Num_DailyDate > 0) {
    r.daily = true;
    r.dailyDate = static_cast<uint32_t>(gm.Num_DailyDate);
    // A daily run's seed and track come from its date, so they replace the values read above.
    r.seed = daily::SeedOf(r.dailyDate);
    r.track = daily::Track(r.seed, 20);
  }
  r.bestBefore = gm.Num_BestScore;
  r.coinsBefore = gm.Num_Coins;
  r.startPhase = PhaseNow();
  r.nextBlockTime = gm.Num_NextBlockTime;
  r.timeScale = eng::Time::TimeScale();
  r.gameTime = eng::Time::GameTime();
  r.physicsCarry = eng::Physics::Accumulated();
  if (eng::Object* cyl = gm.OBJ_Cylinder.Get()) {
    eng::Tweens::Elapsed(cyl, r.cylinderElapsed);
    const glm::quat q = cyl->LocalRotation();
    r.cylinderRotation[0] = q.w, r.cylinderRotation[1] = q.x, r.cylinderRotation[2] = q.y, r.cylinderRotation[3] = q.z;
  }
  if (eng::Object* ball = gm.OBJ_Ball.Get()) {
    const glm::vec3 p = ball->LocalPosition();
    r.ballPosition[0] = p.x, r.ballPosition[1] = p.y, r.ballPosition[2] = p.z;
    if (auto* col = ball->GetComponent<eng::Collider>(); col && col->IsTrigger()) r.ballFlags |= kBallTrigger;
    if (auto* body = ball->GetComponent<eng::Rigidbody>()) {
      const glm::vec3 v = body->Velocity();
      r.ballVelocity[0] = v.x, r.ballVelocity[1] = v.y, r.ballVelocity[2] = v.z;
      if (body->UseGravity()) r.ballFlags |= kBallGravity;
    }
  }
  if (leftmove) r.ballFlags |= kBallLeftmove;
  if (gm.OK_TouchLock) r.ballFlags |= kBallTouchLock;
  s.rec = std::move(r);
  // A start between frames at count 100 gives base 101, so a tap in the updates of count 101 is in
  // frame 0.
  s.base = FrameNow(s.rec.startPhase);
  // Scripted changes made before the run do not count against it.
  s.acknowledged = eng::ScriptedChanges();
}

void Recorder::StageOrderBuilt(GameMnger& gm) {
  State& s = S();
  if (s.play) {
    gm.Num_RandomLevel = s.play->stageOrder;
    return;
  }
  if (s.recording) s.rec.stageOrder = gm.Num_RandomLevel;
}

bool Recorder::TapSeen(bool down, bool touchLocked) {
  State& s = S();
  if (s.play) {
    const auto& ev = s.play->events;
    while (s.nextTap < ev.size() && (ev[s.nextTap].kind != Kind::Tap || ev[s.nextTap].frame < s.playFrame)) ++s.nextTap;
    // nextTap stays on a matching tap, so asking again in the same frame gives the same answer.
    // With taps at 3 and 7, frame 5 moves it to the second and answers false.
    return s.nextTap < ev.size() && ev[s.nextTap].frame == s.playFrame;
  }
  // A tap under the touch lock is not recorded, yet down is still returned unchanged.
  if (down && !touchLocked && s.recording) Record(Kind::Tap);
  return down;
}

void Recorder::CoinsPicked(int n) {
  State& s = S();
  if (s.play) s.playCoins += n;
  else if (s.recording) s.coins += n;
}

void Recorder::Input(Kind kind) {
  State& s = S();
  if (!s.play && s.recording) Record(kind);
}

Recorder::CoinContinueScope::CoinContinueScope() { S().coinContinue = true; }
// Clears the flag on every way out of the scope, early returns included.
Recorder::CoinContinueScope::~CoinContinueScope() { S().coinContinue = false; }
bool Recorder::InCoinContinue() { return S().coinContinue; }

std::optional<RunRecord> Recorder::Current(GameMnger& gm) {
  State& s = S();
  if (!s.recording) return std::nullopt;
  // Works on a copy, so the recording goes on without this End event.
  RunRecord r = s.rec;
  // It ends here, as if it had ended between this frame and the next.
  const uint64_t now = FrameNow(Phase::Between);
  r.frames = static_cast<uint32_t>(now > s.base ? now - s.base : 0);
  r.events.push_back({r.frames, Kind::End, Phase::Between});
  r.metres = gm.Num_Score;
  r.coins = s.coins;
  return r;
}

void Recorder::RunEnding(GameMnger& gm) {
  State& s = S();
  if (s.play) {
    s.playEnded = true;
    return;
  }
  if (!s.recording) return;
  // End goes in while recording is still on, and its frame becomes the run's length.
  Record(Kind::End);
  s.recording = false;
  s.rec.frames = s.rec.events.back().frame;
  s.rec.metres = gm.Num_Score;
  s.rec.coins = s.coins;
  // A run edited while it ran, or one whose stages never came out, does not play back.
  if (eng::ScriptedChanges() != s.acknowledged || s.rec.stageOrder.empty()) return;
  if (s.sink) s.sink(s.rec);
}

void Recorder::BeginPlayback(const RunRecord& rec) {
  State& s = S();
  s.recording = false;
  s.play = &rec;
  s.playFrame = 0;
  s.nextTap = 0;
  s.playEnded = false;
  s.playCoins = 0;
}

// The ended flag and the coin count stay readable until the next BeginPlayback.
void Recorder::EndPlayback() { S().play = nullptr; }
bool Recorder::Playing() { return S().play != nullptr; }
void Recorder::SetPlaybackFrame(uint32_t frame) { S().playFrame = frame; }
bool Recorder::PlaybackEnded() { return S().playEnded; }
int Recorder::PlaybackCoins() { return S().playCoins; }

}  // namespace replay
