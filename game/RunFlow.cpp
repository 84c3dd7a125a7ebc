// The life of one run: start, speed and score; crash, continue and replay.
// Only this file changes the time scale during a run.
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutBox.h"
#include "engine/ui/Text.h"
#include "field/BallControl.h"
#include "field/BoxControl.h"
#include "field/BoxTimer.h"
#include "base/GameMnger.h"
#include "replay/Daily.h"
#include "replay/Recorder.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

namespace {
// The score routine raises the speed by this much a metre, up to a ceiling.
constexpr float kSpeedStep = 0.004f;

constexpr int kTracks = 20;
// The ball's start pose (its one home is BallControl).
const glm::vec3 kBallStart{0.0f, BallControl::kStartY, BallControl::kStartZ};

void ResetBallBody(eng::Object& ball) {
  if (auto* body = ball.GetComponent<eng::Rigidbody>()) {
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
    // A fence's throw of this frame waits for the next physics step: it must not carry over.
    body->ClearForces();
  }
  ball.SetPositionAndRotation(kBallStart, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// How the ball's body may move. In play only sideways (the scene freezes its height and its
// place along the road). Crashed, not at all: an obstacle going on through it would shove it
// along the road, under it or out over a fence. Crashed in mid-air, it falls.
enum class BallMotion { Sideways, Still, Falling };
void SetBallMotion(eng::Object* ball, BallMotion motion) {
  auto* body = ball ? ball->GetComponent<eng::Rigidbody>() : nullptr;
  if (!body) return;
  body->SetUseGravity(motion == BallMotion::Falling);
  body->SetFreezePosition({motion != BallMotion::Sideways, motion != BallMotion::Falling, true});
}

void SetBallTrigger(eng::Object* ball, bool trigger) {
  if (!ball) return;
  if (auto* col = ball->GetComponent<eng::Collider>()) col->SetTrigger(trigger);
}
}  // namespace

// --- Run start ---

void GameMnger::GameStart() {
  replay::Recorder::RunStarting(*this, BallC.Get() && BallC.Get()->B_Leftmove);
  eng::Routines::Stop(*this, "BackKey");
  SoundPlay(1);
  GS = GameState::Gameplay;
  SetActive(OBJ_MainMenu, false);
  SetActive(OBJ_GameMenu, true);
  SetActive(OBJ_BestScore, false);
  SetText(TXT_Score, "0m");
  if (Num_BestScore != 0) {
    GameStart2();
  } else {
    // The first run: a tap guide, and the stages wait four seconds.
    SetActive(OBJ_TapGuide, true);
    eng::Invoke::After(*this, "TapGuideClose", 5.0f);
    eng::Invoke::After(*this, "GameStart2", 4.0f);
  }
}

void GameMnger::DailyStart() {
  if (GS != GameState::Main) return;
  Num_DailyDate = static_cast<int>(replay::daily::Today());
  // The day's track for this run only; the player's own comes back when it ends.
  Num_DailyTrack = replay::daily::Track(replay::daily::SeedOf(static_cast<uint32_t>(Num_DailyDate)), kTracks);
  PutTrackOnCylinder(Num_DailyTrack);
  GameStart();
}

void GameMnger::GameStart2() {
  PlaySpeed = static_cast<float>(Num_UserLevel + 1) * 0.01f + 1.0f;
  ScoreTimerStart();
  Num_Score = 0;
  SetActive(OBJ_BestScoreEff, false);
  SetActive(OBJ_BestScoreIcon, false);
  if (Num_DailyDate != 0) {
    Num_ClearStage = 0;
    Num_RandomLevel = replay::daily::StageOrder(replay::daily::SeedOf(static_cast<uint32_t>(Num_DailyDate)),
                                                static_cast<int>(OBJ_StageGroup.size()));
  } else if (Num_UserLevel < 3) {
    NoRandomIdx();
  } else {
    RandomIdx();
  }
  replay::Recorder::StageOrderBuilt(*this);
  // The order may have been set from outside (a scenario): an index past the groups is ignored.
  if (Num_RandomLevel.empty() || Num_RandomLevel[0] < 0 || Num_RandomLevel[0] >= static_cast<int>(OBJ_StageGroup.size()))
    return;
  eng::Object* templ = OBJ_StageGroup[static_cast<size_t>(Num_RandomLevel[0])].Get();
  eng::Object* cyl = OBJ_Cylinder.Get();
  if (!templ || !cyl) return;
  eng::Object* group = GetObject().GetScene().Instantiate(*templ, cyl->Position(), glm::quat(1, 0, 0, 0));
  if (!group) return;
  group->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (auto* ctrl = group->GetComponent<BoxControl>()) ctrl->GameStart();
}

void GameMnger::TapGuideClose() { SetActive(OBJ_TapGuide, false); }

// The name given here is the one ScoreTimerStop uses to find the routine.
void GameMnger::ScoreTimerStart() { eng::Routines::Start(*this, "ScoreTimer", ScoreTimer()); }

void GameMnger::ScoreTimerStop() { eng::Routines::Stop(*this, "ScoreTimer"); }

float GameMnger::TopSpeed() { return SpeedCeiling(std::numeric_limits<int>::max()) + kSpeedStep; }

// Each bound belongs to the next step: 49 metres still gives 1.4, 50 gives 1.45, and from 500 on
// the ceiling stays at 1.7.
float GameMnger::SpeedCeiling(int score) {
  if (score < 50) return 1.4f;
  if (score < 100) return 1.45f;
  if (score < 200) return 1.5f;
  if (score < 300) return 1.55f;
  if (score < 400) return 1.6f;
  if (score < 500) return 1.65f;
  return 1.7f;
}

eng::Routine GameMnger::ScoreTimer() {
  co_await eng::WaitSeconds(1.0f);
  while (true) {
    if (GS == GameState::Gameover) co_return;
    if (GS != GameState::Continue) {
      ++Num_Score;
      SetText(TXT_Score, fmt::format("{}m", Num_Score));
      if (PlaySpeed < SpeedCeiling(Num_Score)) {
        PlaySpeed += kSpeedStep;
        eng::Time::SetTimeScale(PlaySpeed);
      }
      co_await eng::WaitSeconds(1.0f);
    }
    co_await eng::NextFrame();
  }
}

// --- Crash ---

void GameMnger::ReplayCount() {
  eng::Routines::Start(*this, "BackKey", BackKey());
  SetActive(OBJ_BestScore, true);
  SetText(TXT_BestScore, fmt::format("{}m", Num_BestScore));
  GS = GameState::Continue;
  eng::Time::SetTimeScale(0.3f);
  SetActive(OBJ_GameoverMenu, true);
  eng::Object* ball = OBJ_Ball.Get();
  SetBallMotion(ball, BallMotion::Still);
  if (Ok_Continue) {
    SetActive(OBJ_ContinueMenu, false);
    GS = GameState::Gameover;
    ScoreTimerStop();
    if (ball && ball->Position().y > 0.0f) SetBallMotion(ball, BallMotion::Falling);  // crashed in mid-air
  } else {
    SetActive(OBJ_ContinueMenu, true);
    SetActive(OBJ_ContinueAdBtn, Num_Coins < 20);
    eng::Routines::Start(*this, "ReplayCountTimer", ReplayCountTimer());
  }
  SetActive(OBJ_SkipBtn, false);
  eng::Invoke::After(*this, "HomeBtnON", 0.3f);
}

eng::Routine GameMnger::ReplayCountTimer() {
  // Counts frames, not seconds: the offer lasts 250 frames whatever the time scale.
  float fill = 1.0f;
  while (true) {
    if (eng::Image* ring = Img_CircleSlider.Get()) ring->SetFill(fill);
    fill -= 0.004f;
    if (fill <= 0.0f) {
      // Replay stops this routine by name, so nothing follows it here but the return.
      Replay();
      co_return;
    }
    co_await eng::NextFrame();
  }
}

// --- Continue ---

void GameMnger::Continue_Coin() {
  replay::Recorder::Input(replay::Kind::CoinContinue);
  Num_Coins -= 20;
  ShowCoins();
  save::SavedValues::Write(save::keys::Coin, Num_Coins);
  replay::Recorder::CoinContinueScope coin;
  Continue();
}

void GameMnger::Continue_Ad() {
  replay::Recorder::Input(replay::Kind::VideoStart);
  eng::Routines::Stop(*this, "ReplayCountTimer");
  SetActive(OBJ_ContinueMenu, false);
}

void GameMnger::Continue() {
  if (!replay::Recorder::InCoinContinue()) replay::Recorder::Input(replay::Kind::VideoContinue);
  eng::Routines::Stop(*this, "BackKey");
  Ok_Continue = true;
  GS = GameState::Gameplay;
  SoundPlay(1);
  SetActive(OBJ_GameoverMenu, false);
  SetActive(OBJ_BestScore, false);
  // The run's speed again, held to the top speed: from level 69 on PlaySpeed starts above every
  // ceiling (2.01 at level 100), faster than the road ahead is laid out to be seen at.
  eng::Time::SetTimeScale(std::min(PlaySpeed, TopSpeed()));
  eng::Routines::Stop(*this, "ReplayCountTimer");
  if (eng::Object* ball = OBJ_Ball.Get()) {
    eng::Tweens::Kill(ball);
    ball->SetLocalScale(glm::vec3(1.0f));
    ResetBallBody(*ball);
    SetBallMotion(ball, BallMotion::Sideways);
    SetBallTrigger(ball, true);  // the shield: obstacles pass through, volumes still report
  }
  SetActive(OBJ_BallShieldEff, true);
  eng::Invoke::After(*this, "PlayerShieldOff", 5.0f);
}

void GameMnger::PlayerShieldOff() {
  SetBallTrigger(OBJ_Ball.Get(), false);
  SetActive(OBJ_BallShieldEff, false);
}

// --- End of the run ---

void GameMnger::Replay() {
  replay::Recorder::RunEnding(*this);
  if (Num_BestScore == 0) {
    // The first finished run leaves the title layout.
    SetActive(OBJ_GameMenu, true);
    SetActive(OBJ_BestScore, true);
    SetActive(OBJ_TitleText, false);
    if (eng::LayoutBox* upper = Rect_UpperMainUi.Get()) {
      glm::vec3 p = upper->GetObject().LocalPosition();
      p.y = UpperLayoutOffset();
      upper->GetObject().SetLocalPosition(p);
    }
  }
  save::SavedValues::Write(save::keys::Coin, Num_Coins);
  ScoreTimerStop();
  Num_LastScore = Num_Score;
  save::SavedValues::Write(save::keys::LastScore, Num_LastScore);
  if (Num_Score > Num_BestScore) {
    save::SavedValues::Write(save::keys::BestScore, Num_Score);
    save::SavedValues::Write(save::keys::NewBestScore, 1);
    Num_BestScore = Num_Score;
    SetText(TXT_BestScore, fmt::format("{}m", Num_Score));
  }
  Num_CurrentUserExp += Num_Score;
  save::SavedValues::Write(save::keys::CurrentUserExp, Num_CurrentUserExp);
  if (Num_DailyDate != 0) {
    // The day's own best: a new day starts from nothing.
    const bool sameDay = save::SavedValues::Read(save::keys::DailyDate) == Num_DailyDate;
    Num_DailyNews = 0;
    if (!sameDay || Num_Score > save::SavedValues::Read(save::keys::DailyBest)) {
      save::SavedValues::Write(save::keys::DailyDate, Num_DailyDate);
      save::SavedValues::Write(save::keys::DailyBest, Num_Score);
      Num_DailyNews = 1;
    }
    Num_DailyDate = 0;
    Num_DailyTrack = -1;
    PutTrackOnCylinder(Num_CurrentTrack);
  }
  GS = GameState::Gameover;
  SetActive(OBJ_GameoverMenu, false);
  SetActive(OBJ_MainMenu, true);
  eng::Routines::Stop(*this, "ReplayCountTimer");
  if (eng::Object* group = OBJ_TempBoxCtrl.Get())
    if (auto* ctrl = group->GetComponent<BoxControl>()) ctrl->GameoverDestroy();
  BoxDelete();
  eng::Time::SetTimeScale(1.0f);
  GS = GameState::Main;
  Ok_Continue = false;
  eng::Routines::Start(*this, "UserLevel", UserLevel());
  BallPosReset();
  SoundPlay(0);
}

// Asks each child from index 1 on that has a BoxTimer to remove itself; children without one are
// left in place.
void GameMnger::BoxDelete() {
  eng::Object* cyl = OBJ_Cylinder.Get();
  if (!cyl) return;
  // The first child is part of the scene; removals take effect at the end of the frame.
  for (int i = 1; i < cyl->ChildCount(); ++i)
    if (auto* timer = cyl->Child(i)->GetComponent<BoxTimer>()) timer->GameoverDestroy();
}

void GameMnger::BallPosReset() {
  eng::Object* ball = OBJ_Ball.Get();
  if (!ball) return;
  // The crash's scale shake or a hop may still run: end them, so the ball rests at its own
  // size before a random pick re-parents skins (which keeps their squashed world scale).
  eng::Tweens::Kill(ball);
  ball->SetLocalScale(glm::vec3(1.0f));
  SetBallMotion(ball, BallMotion::Sideways);
  ResetBallBody(*ball);
  if (BallControl* ctrl = BallC.Get()) ctrl->B_Leftmove = false;
  SetBallTrigger(ball, false);
  if (Num_RandomSkin > 0) RandomSkins();
}
