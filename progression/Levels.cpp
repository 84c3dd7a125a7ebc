// Experience and levels: the level bar of the main menu, its count-up after a run, level-ups
// and their achievements, and the new-best celebration. Every wait is game time; the end of a
// run sets the clock back to normal speed before UserLevel starts. Saved here: "userLevel" and
// "oldUserExp" at each level-up, "oldUserExp" at the end of a count, "newbestScore" cleared.
#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "engine/outside/Outside.h"
#include "engine/platform/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "field/BallControl.h"
#include "base/GameConfig.h"
#include "base/GameMnger.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

namespace {
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Ball sounds of this file.
constexpr int kSoundLevelUp = 4;
constexpr int kSoundTick = 7;
constexpr int kSoundNewBest = 8;

void SetColor(const eng::Ref<eng::Text>& t, const glm::vec4& c) {
  if (eng::Text* text = t.Get()) text->color = c;
}

eng::Object* ObjectOfText(const eng::Ref<eng::Text>& t) {
  eng::Text* text = t.Get();
  return text ? &text->GetObject() : nullptr;
}

// 100 L L for L >= 1, held to the largest 32-bit count: from level 4635 on it would not fit.
int Threshold(int level) {
  const int64_t t = int64_t{100} * level * level;
  return static_cast<int>(std::min<int64_t>(t, std::numeric_limits<int32_t>::max()));
}

int SaturatingAdd(int a, int b) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max()));
}

// Gives for example "45 / 100".
std::string ExpText(int counted, int threshold) { return fmt::format("{}", counted) + fmt::format(" / {}", threshold); }

// The one place that talks to the game services. The game ignores the outcome; a refusal is
// only logged.
void ReportAchievement(const std::string& id, const eng::outside::GameServices::Done& done) {
  eng::outside::Games().ReportProgress(id, 100.0, done);
}

// The callback holds its own copy of the id, so it stays valid however late the answer comes.
eng::outside::GameServices::Done MakeReportDone(const std::string& id) {
  return [id](bool success) {
    if (!success) eng::log::Info("achievement report of {} not taken", id);
  };
}
}  // namespace

void GameMnger::PlayBallSound(int index) {
  if (BallControl* ball = BallC.Get()) ball->SoundPlay(index);
}

eng::Routine GameMnger::UserLevel() {
  Num_UserLevel = save::SavedValues::Read(save::keys::UserLevel);
  Num_CurrentUserExp = save::SavedValues::Read(save::keys::CurrentUserExp);
  Num_OldUserExp = save::SavedValues::Read(save::keys::OldUserExp);

  if (Num_RandomTrack == 1) {
    SetActive(OBJ_TrackRandomIMG, true);
    SetActive(OBJ_TrackSelectIMG, false);
    RandomTrack();
  } else {
    PutTrackOnCylinder(Num_CurrentTrack);
  }

  const int level = Num_UserLevel;
  Num_NextUserExp = level == 0 ? 20 : Threshold(level);
  SetText(Txt_UserLevel, fmt::format("{}", level));
  SetText(Txt_UserExp, ExpText(Num_OldUserExp, Num_NextUserExp));
  int oldNextUserExp = Threshold(level - 1);
  if (level == 0) oldNextUserExp = 0;
  if (level == 1) oldNextUserExp = 20;
  eng::ProgressBar* bar = UserLevelSlider.Get();
  if (bar) {
    bar->SetMax(static_cast<float>(int64_t{Num_NextUserExp} - oldNextUserExp));
    bar->SetValue(static_cast<float>(int64_t{Num_OldUserExp} - oldNextUserExp));
  }

  if (save::SavedValues::Read(save::keys::NewBestScore) == 1) {
    PlayBallSound(kSoundNewBest);
    SetColor(TXT_BestScore, kWhite);
    if (eng::Object* best = ObjectOfText(TXT_BestScore)) eng::Tweens::ShakePosition(best, 2.0f, 5.0f, 10, 90.0f, false, true);
    SetActive(OBJ_PresentEff2, true);
    SetActive(OBJ_TouchLockImg, true);
    SetActive(OBJ_BestScoreEff, true);
    SetActive(OBJ_BestScoreIcon, true);
    save::SavedValues::Write(save::keys::NewBestScore, 0);
    co_await eng::WaitSeconds(1.0f);
    SetColor(TXT_BestScore, kBlack);
    SetActive(OBJ_BestScoreEff, false);
  }

  if (Num_OldUserExp < Num_CurrentUserExp) {
    SetColor(Txt_UserExp, kWhite);
    SetColor(TXT_Score, kWhite);
    SetActive(OBJ_PresentEff2, true);
    SetActive(OBJ_TouchLockImg, true);
    eng::Routines::Start(*this, "ExpCount", ExpCount());
  } else {
    SetColor(Txt_UserExp, kBlack);
    SetColor(TXT_Score, kBlack);
    SetText(TXT_Score, fmt::format("{}m", Num_LastScore));
    SetActive(OBJ_TouchLockImg, false);
    SetActive(OBJ_PresentEff2, false);
    Num_TempScore = 0;
  }

  if (Num_CurrentUserExp <= 0) {
    bar = UserLevelSlider.Get();
    if (bar) {
      bar->SetMax(20.0f);
      bar->SetValue(0.0f);
    }
  }
}

eng::Routine GameMnger::ExpCount() {
  SetActive(OBJ_TouchLockImg, true);
  co_await eng::WaitSeconds(0.2f);

  // The bar moves by the unrounded tick, the experience and the score text by the whole part.
  float tempNum = 1.0f;
  if (Num_LastScore > 20) tempNum = static_cast<float>(Num_LastScore) / 20.0f;
  const int temp = static_cast<int>(tempNum);

  while (true) {
    PlayBallSound(kSoundTick);
    eng::ProgressBar* bar = UserLevelSlider.Get();
    if (bar) bar->SetValue(bar->Value() + tempNum);
    Num_OldUserExp = SaturatingAdd(Num_OldUserExp, temp);
    SetText(Txt_UserExp, ExpText(Num_OldUserExp, Num_NextUserExp));
    Num_TempScore += temp;
    SetText(TXT_Score, fmt::format("{}m", Num_TempScore));
    co_await eng::WaitSeconds(0.01f);

    bar = UserLevelSlider.Get();
    // A bar of no length (the levels past the last threshold a 32-bit count holds) never fills.
    if (bar && bar->Max() > 0.0f && bar->Max() <= bar->Value()) {
      // The bar moves by the unrounded tick and fills before the counted experience gets there:
      // the text and the count reach the level's end before the banner, so the next level
      // starts at its own beginning instead of a few points under it.
      if (Num_OldUserExp < Num_NextUserExp) {
        const int rest = Num_NextUserExp - Num_OldUserExp;
        Num_OldUserExp = Num_NextUserExp;
        Num_TempScore = std::min(SaturatingAdd(Num_TempScore, rest), std::max(Num_LastScore, Num_TempScore));
        SetText(TXT_Score, fmt::format("{}m", Num_TempScore));
      }
      SetText(Txt_UserExp, ExpText(Num_OldUserExp, Num_NextUserExp));
      bar->SetValue(bar->Max());
      ++Num_UserLevel;
      save::SavedValues::Write(save::keys::UserLevel, Num_UserLevel);
      SetText(Txt_UserLevel, fmt::format("{}", Num_UserLevel));
      save::SavedValues::Write(save::keys::OldUserExp, Num_OldUserExp);
      PlayBallSound(kSoundLevelUp);
      SetActive(OBJ_PresentImg, true);
      if (eng::Object* picture = OBJ_PresentImg.Get()) eng::Tweens::ShakePosition(picture, 1.0f, 5.0f, 10, 90.0f, false, true);
      co_await eng::WaitSeconds(1.0f);
      SetActive(OBJ_PresentEff, true);
      SetActive(OBJ_PresentImg, false);
      if (eng::ProgressBar* b = UserLevelSlider.Get()) b->SetValue(0.0f);
      Achive_LevelUp();
      co_await eng::WaitSeconds(1.0f);
      eng::Routines::Start(*this, "UserLevel", UserLevel());
      co_return;
    }
    if (Num_CurrentUserExp <= Num_OldUserExp) {
      SetText(Txt_UserExp, ExpText(Num_CurrentUserExp, Num_NextUserExp));
      save::SavedValues::Write(save::keys::OldUserExp, Num_CurrentUserExp);
      SetText(TXT_Score, fmt::format("{}m", Num_LastScore));
      SetActive(OBJ_TouchLockImg, false);
      SetActive(OBJ_PresentEff2, false);
      SetColor(TXT_Score, kBlack);
      SetColor(Txt_UserExp, kBlack);
      Num_TempScore = 0;
      co_return;
    }
    co_await eng::NextFrame();
  }
}

// Reports every milestone reached so far, not just the newest: level 4 reports those of levels 1
// and 3 again, so a report that was not taken gets another try at the next level-up.
void GameMnger::Achive_LevelUp() {
  if (Num_UserLevel < 1) return;
  const GameConfig& config = GameConfig::Get();
  // One completion callback per achievement, made on its first report and reused.
  static const auto level1Done = MakeReportDone(config.AchievementId(1));
  ReportAchievement(config.AchievementId(1), level1Done);
  if (Num_UserLevel >= 3) {
    static const auto level3Done = MakeReportDone(config.AchievementId(3));
    ReportAchievement(config.AchievementId(3), level3Done);
  }
  if (Num_UserLevel >= 5) {
    static const auto level5Done = MakeReportDone(config.AchievementId(5));
    ReportAchievement(config.AchievementId(5), level5Done);
  }
}
