/*
 * Polls the local ad and game services every frame and mirrors what they report onto UI objects.
 * The services own the open or closed state: a Close method only tells its service, and a later
 * Update hides the screen once the service reports it gone. The video overlay is redrawn on each
 * frame it shows, while the two list screens fill their rows only on the frame they open. They
 * detect that moment by reading the screen object's active flag before changing it.
 */
#include "services/ServiceScreens.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/outside/Local.h"
#include "engine/outside/Online.h"
#include "engine/platform/Application.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "base/GameConfig.h"

ENG_DEFINE_COMPONENT(RewardVideoScreen, "RewardVideoScreen")
ENG_DEFINE_COMPONENT(LeaderboardScreen, "LeaderboardScreen")
ENG_DEFINE_COMPONENT(AchievementScreen, "AchievementScreen")

namespace {
// An unset reference is ignored, and SetActive is called only when the flag really changes, so
// this can run every frame.
void Show(const eng::ObjectRef& o, bool on) {
  if (eng::Object* obj = o.Get(); obj && obj->ActiveSelf() != on) obj->SetActive(on);
}
// Writes only when the string differs and skips an empty reference; the leaderboard rows rely on
// that skip.
void Put(const eng::Ref<eng::Text>& t, const std::string& s) {
  if (eng::Text* text = t.Get(); text && text->text != s) text->text = s;
}
}  // namespace

// --- Rewarded video ---

void RewardVideoScreen::Reflect(eng::TypeBuilder<RewardVideoScreen>& b) {
  b.Field("OBJ_Screen", &RewardVideoScreen::OBJ_Screen).Required();
  b.Field("TXT_Countdown", &RewardVideoScreen::TXT_Countdown).Required();
  b.Field("OBJ_CloseBtn", &RewardVideoScreen::OBJ_CloseBtn).Required();
  b.Field("Img_Progress", &RewardVideoScreen::Img_Progress);
  b.Field("OBJ_Spinner", &RewardVideoScreen::OBJ_Spinner);
  b.Field("OBJ_Bounce", &RewardVideoScreen::OBJ_Bounce);
  b.Field("SpinSpeed", &RewardVideoScreen::SpinSpeed);
  b.Field("BounceHeight", &RewardVideoScreen::BounceHeight);
  b.Op("Close", &RewardVideoScreen::Close);
}

void RewardVideoScreen::Update() {
  const eng::outside::LocalAds* ads = eng::outside::LocalAdsService();
  // A missing service counts as not showing, which hides the overlay and means ads is non-null
  // past the return below.
  const bool showing = ads && ads->Showing();
  Show(OBJ_Screen, showing);
  if (!showing) return;
  Put(TXT_Countdown, fmt::format("{}", ads->SecondsLeft()));
  Show(OBJ_CloseBtn, ads->Closable());
  const float t = static_cast<float>(ads->Elapsed());  // real seconds: the game clock stands still
  // The fill is a fraction: 7.5 s of 30 s gives 0.25. A zero duration gives a full bar instead of
  // a division by zero.
  if (eng::Image* bar = Img_Progress.Get())
    bar->SetFill(ads->Duration() > 0 ? static_cast<float>(ads->Elapsed() / ads->Duration()) : 1.0f);
  // The angle comes from the total elapsed time, not from per-frame steps, so frame rate cannot
  // skew it: at 90 degrees a second, 2 s gives -180.
  if (eng::Object* spin = OBJ_Spinner.Get())
    spin->SetLocalRotation(glm::angleAxis(glm::radians(-SpinSpeed * t), glm::vec3(0, 0, 1)));
  if (eng::Object* bounce = OBJ_Bounce.Get()) {
    glm::vec3 p = bounce->LocalPosition();
    // The resting height is taken once and kept for later videos. Reading it each frame would add
    // the offset to an already raised position, and the object would drift.
    if (!bounceBaseKnown_) bounceBaseY_ = p.y, bounceBaseKnown_ = true;
    // The absolute sine keeps the object at or above its resting height. One hop lasts pi / 3,
    // about 1.05 s, and peaks at BounceHeight.
    p.y = bounceBaseY_ + BounceHeight * std::abs(std::sin(t * 3.0f));
    bounce->SetLocalPosition(p);
  }
}

void RewardVideoScreen::Close() {
  if (eng::outside::LocalAds* ads = eng::outside::LocalAdsService()) ads->Close();
}

// --- Leaderboard ---

void LeaderboardScreen::Reflect(eng::TypeBuilder<LeaderboardScreen>& b) {
  b.Field("OBJ_Screen", &LeaderboardScreen::OBJ_Screen).Required();
  b.Field("TXT_Rank", &LeaderboardScreen::TXT_Rank).Required();
  b.Field("TXT_Score", &LeaderboardScreen::TXT_Score).Required();
  b.Field("TXT_Date", &LeaderboardScreen::TXT_Date).Required();
  b.Field("OBJ_Empty", &LeaderboardScreen::OBJ_Empty).Required();
  b.Field("TXT_Online", &LeaderboardScreen::TXT_Online);
  b.Op("Close", &LeaderboardScreen::Close);
}

void LeaderboardScreen::Update() {
  const eng::outside::LocalGameServices* games = eng::outside::LocalGames();
  const bool open = games && games->OpenScreen() == eng::outside::LocalGameServices::Screen::Leaderboard;
  // Must be read before Show changes the flag, or the opening frame could not be told from later
  // ones.
  const bool wasOpen = OBJ_Screen.Get() && OBJ_Screen.Get()->ActiveSelf();
  Show(OBJ_Screen, open);
  // The online line follows the worker's news while the screen is open.
  if (open) Put(TXT_Online, eng::outside::OnlineLine(eng::outside::Online()));
  if (!open || wasOpen) return;  // filled as it opens
  // The number of score texts sets how many entries are requested and how many rows are filled.
  const auto entries = games->Leaderboard(GameConfig::Get().leaderboardId, TXT_Score.size());
  for (size_t i = 0; i < TXT_Score.size(); ++i) {
    // Rows past the last entry are blanked, so text from an earlier opening cannot linger: 5 rows
    // and 2 entries leave 3 blank.
    const bool has = i < entries.size();
    // The rank and date lists may be shorter than the score list; an empty reference then stands
    // in for the absent text.
    Put(TXT_Rank.size() > i ? TXT_Rank[i] : eng::Ref<eng::Text>{}, has ? fmt::format("{}", i + 1) : "");
    Put(TXT_Score[i], has ? fmt::format("{}m", entries[i].score) : "");
    Put(TXT_Date.size() > i ? TXT_Date[i] : eng::Ref<eng::Text>{}, has ? entries[i].date : "");
  }
  Show(OBJ_Empty, entries.empty());
}

void LeaderboardScreen::Close() {
  if (eng::outside::LocalGameServices* games = eng::outside::LocalGames()) games->CloseScreen();
}

// --- Achievements ---

void AchievementScreen::Reflect(eng::TypeBuilder<AchievementScreen>& b) {
  b.Field("OBJ_Screen", &AchievementScreen::OBJ_Screen).Required();
  b.Field("TXT_Title", &AchievementScreen::TXT_Title).Required();
  b.Field("TXT_State", &AchievementScreen::TXT_State).Required();
  b.Field("Img_Badge", &AchievementScreen::Img_Badge).Required();
  b.Field("Num_Reached", &AchievementScreen::Num_Reached);
  b.Op("Close", &AchievementScreen::Close);
}

void AchievementScreen::Update() {
  const eng::outside::LocalGameServices* games = eng::outside::LocalGames();
  const bool open = games && games->OpenScreen() == eng::outside::LocalGameServices::Screen::Achievements;
  const bool wasOpen = OBJ_Screen.Get() && OBJ_Screen.Get()->ActiveSelf();
  Show(OBJ_Screen, open);
  if (!open || wasOpen) return;
  const auto& list = GameConfig::Get().achievements;
  const bool korean = eng::Application::SystemLanguage() == "ko";
  // Recounted from zero at each opening; it keeps that value until the next one.
  Num_Reached = 0;
  // Walks the configured achievements, not the rows, so one without a text or badge still counts
  // in Num_Reached.
  for (size_t i = 0; i < list.size(); ++i) {
    const auto p = games->Progress(list[i].id);
    const bool reached = p.percent >= 100.0;
    Num_Reached += reached;
    if (i < TXT_Title.size()) Put(TXT_Title[i], korean ? list[i].titleKo : list[i].title);
    if (i < TXT_State.size()) {
      // An unreached level 3 reads "REACH LEVEL 3", or "레벨 3 달성하기" in Korean; a reached one shows
      // its reachedAt text instead.
      if (korean) Put(TXT_State[i], reached ? "달성 " + p.reachedAt : fmt::format("레벨 {} 달성하기", list[i].level));
      else Put(TXT_State[i], reached ? "REACHED " + p.reachedAt : fmt::format("REACH LEVEL {}", list[i].level));
    }
    if (i < Img_Badge.size())
      if (eng::Image* badge = Img_Badge[i].Get()) badge->color = reached ? glm::vec4(1.0f, 0.70f, 0.0f, 1.0f) : glm::vec4(1, 1, 1, 0.25f);
  }
}

void AchievementScreen::Close() {
  if (eng::outside::LocalGameServices* games = eng::outside::LocalGames()) games->CloseScreen();
}
