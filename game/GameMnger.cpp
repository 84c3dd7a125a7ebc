// The game manager's start-up, music and back key, and its reflection table.
// Run flow, options, stage order and progression live in their own files (see GameMnger.h).
#include "base/GameMnger.h"

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/render/Material.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutBox.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "field/BallControl.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

ENG_DEFINE_COMPONENT(GameMnger, "GameMnger")

void GameMnger::Reflect(eng::TypeBuilder<GameMnger>& b) {
  // Runs before the ball: the ball puts on the skin that the start-up reads.
  b.Order(-100);
  // State and counters, not marked as required. Start overwrites several of them from the saved
  // values, such as Num_Bgm, Num_Coins and Num_BestScore, so a value set for those in the scene
  // does not last.
  b.Field("GS", &GameMnger::GS);
  b.Field("Num_Score", &GameMnger::Num_Score);
  b.Field("Num_LastScore", &GameMnger::Num_LastScore);
  b.Field("Num_BestScore", &GameMnger::Num_BestScore);
  b.Field("Num_Coins", &GameMnger::Num_Coins);
  b.Field("PlaySpeed", &GameMnger::PlaySpeed);
  b.Field("Ok_Continue", &GameMnger::Ok_Continue);
  b.Field("OK_TouchLock", &GameMnger::OK_TouchLock);
  b.Field("Num_Bgm", &GameMnger::Num_Bgm);
  b.Field("Num_Sfx", &GameMnger::Num_Sfx);
  b.Field("Num_Quality", &GameMnger::Num_Quality);
  b.Field("TXT_Quality", &GameMnger::TXT_Quality);
  b.Field("Num_RandomLevel", &GameMnger::Num_RandomLevel);
  b.Field("Num_ClearStage", &GameMnger::Num_ClearStage);
  b.Field("Num_NextBlockTime", &GameMnger::Num_NextBlockTime);
  b.Field("OBJ_TempBoxCtrl", &GameMnger::OBJ_TempBoxCtrl);

  b.Field("AS", &GameMnger::AS).Required();
  b.Field("Sound", &GameMnger::Sound).Required().MinLength(2);  // 0 menu music, 1 run music
  // Also the way to the sound effects: the effect source belongs to the ball, and Start mutes it
  // through this reference.
  b.Field("BallC", &GameMnger::BallC).Required();
  // Start indexes entries 0 to 3 without a check of its own and relies on this minimum. They work
  // in pairs: 0 and 1 for music on and off, 2 and 3 for effects on and off.
  b.Field("OBJ_SoundIMG", &GameMnger::OBJ_SoundIMG).Required().MinLength(4);

  // Start sets it turning, and stage groups make their released boxes its children so that it
  // carries them along.
  b.Field("OBJ_Cylinder", &GameMnger::OBJ_Cylinder).Required();
  b.Field("OBJ_Ball", &GameMnger::OBJ_Ball).Required();
  b.Field("OBJ_BallShieldEff", &GameMnger::OBJ_BallShieldEff).Required();
  // NextStageGroup wraps round to the start of the order after the last group, so with one
  // template the same group simply follows itself.
  b.Field("OBJ_StageGroup", &GameMnger::OBJ_StageGroup).Required().MinLength(1);
  b.Field("OBJ_GameoverEff", &GameMnger::OBJ_GameoverEff).Required();
  b.Field("OBJ_GetcoinEff", &GameMnger::OBJ_GetcoinEff).Required();
  b.Field("OBJ_BestScoreEff", &GameMnger::OBJ_BestScoreEff).Required();
  b.Field("OBJ_BestScoreIcon", &GameMnger::OBJ_BestScoreIcon).Required();

  b.Field("OBJ_MainMenu", &GameMnger::OBJ_MainMenu).Required();
  b.Field("OBJ_GameMenu", &GameMnger::OBJ_GameMenu).Required();
  b.Field("OBJ_TitleText", &GameMnger::OBJ_TitleText).Required();
  b.Field("OBJ_BestScore", &GameMnger::OBJ_BestScore).Required();
  b.Field("TXT_BestScore", &GameMnger::TXT_BestScore).Required();
  b.Field("TXT_Score", &GameMnger::TXT_Score).Required();
  b.Field("TXT_Coins", &GameMnger::TXT_Coins).Required();
  b.Field("Rect_Coins", &GameMnger::Rect_Coins).Required();
  b.Field("OBJ_TapGuide", &GameMnger::OBJ_TapGuide).Required();
  b.Field("OBJ_GameoverMenu", &GameMnger::OBJ_GameoverMenu).Required();
  b.Field("OBJ_ContinueMenu", &GameMnger::OBJ_ContinueMenu).Required();
  b.Field("OBJ_ContinueAdBtn", &GameMnger::OBJ_ContinueAdBtn).Required();
  b.Field("OBJ_SkipBtn", &GameMnger::OBJ_SkipBtn).Required();
  b.Field("Img_CircleSlider", &GameMnger::Img_CircleSlider).Required();
  b.Field("OBJ_OptionMenu", &GameMnger::OBJ_OptionMenu).Required();
  b.Field("OBJ_ExitMenu", &GameMnger::OBJ_ExitMenu).Required();
  b.Field("OBJ_SkinMenu", &GameMnger::OBJ_SkinMenu).Required();
  b.Field("OBJ_TrackMenu", &GameMnger::OBJ_TrackMenu).Required();

  // A marker whose world x, not y, sets how far the upper and lower parts of the menus are
  // shifted; see UpperLayoutOffset.
  b.Field("StandardPos", &GameMnger::StandardPos).Required();
  b.Field("Rect_UpperMainUi", &GameMnger::Rect_UpperMainUi).Required();
  b.Field("Rect_UpperSkinUi", &GameMnger::Rect_UpperSkinUi).Required();
  b.Field("Rect_UpperTrackUi", &GameMnger::Rect_UpperTrackUi).Required();
  b.Field("Rect_StartBtn", &GameMnger::Rect_StartBtn).Required();

  b.Field("Num_UserLevel", &GameMnger::Num_UserLevel);
  b.Field("Num_CurrentUserExp", &GameMnger::Num_CurrentUserExp);
  b.Field("Num_OldUserExp", &GameMnger::Num_OldUserExp);
  b.Field("Num_NextUserExp", &GameMnger::Num_NextUserExp);
  b.Field("Num_TempScore", &GameMnger::Num_TempScore);
  b.Field("Num_CurrentTrack", &GameMnger::Num_CurrentTrack);
  b.Field("Num_RandomTrack", &GameMnger::Num_RandomTrack);
  b.Field("Num_TempTrack", &GameMnger::Num_TempTrack);
  b.Field("Num_CurrentSkin", &GameMnger::Num_CurrentSkin);
  b.Field("Num_RandomSkin", &GameMnger::Num_RandomSkin);
  b.Field("Num_DailyDate", &GameMnger::Num_DailyDate);
  b.Field("Num_DailyNews", &GameMnger::Num_DailyNews);
  b.Field("Num_DailyTrack", &GameMnger::Num_DailyTrack);

  b.Field("UserLevelSlider", &GameMnger::UserLevelSlider).Required();
  b.Field("Txt_UserLevel", &GameMnger::Txt_UserLevel).Required();
  b.Field("Txt_UserExp", &GameMnger::Txt_UserExp).Required();
  b.Field("OBJ_TouchLockImg", &GameMnger::OBJ_TouchLockImg).Required();
  b.Field("OBJ_PresentImg", &GameMnger::OBJ_PresentImg).Required();
  b.Field("OBJ_PresentEff", &GameMnger::OBJ_PresentEff).Required();
  b.Field("OBJ_PresentEff2", &GameMnger::OBJ_PresentEff2).Required();

  // Its length is the number of tracks: Start checks the saved track number against it.
  b.Field("Mat_Cylinder", &GameMnger::Mat_Cylinder).Required();
  b.Field("Txt_CurrentTrack", &GameMnger::Txt_CurrentTrack).Required();
  b.Field("Txt_UnlockAllTrck", &GameMnger::Txt_UnlockAllTrck).Required();
  b.Field("OBJ_TrackSelectBtnR", &GameMnger::OBJ_TrackSelectBtnR).Required();
  b.Field("OBJ_TrackSelectBtnL", &GameMnger::OBJ_TrackSelectBtnL).Required();
  b.Field("OBJ_TrackSelectIMG", &GameMnger::OBJ_TrackSelectIMG).Required();
  b.Field("OBJ_TrackRandomIMG", &GameMnger::OBJ_TrackRandomIMG).Required();

  // Its length is the number of skins, used in the same way for the saved skin number.
  b.Field("OBJ_Skins", &GameMnger::OBJ_Skins).Required();
  b.Field("OBJ_SkinSelect", &GameMnger::OBJ_SkinSelect).Required();
  b.Field("OBJ_RandomBTN", &GameMnger::OBJ_RandomBTN).Required();
  b.Field("Txt_UnlockSkin", &GameMnger::Txt_UnlockSkin).Required();

  // The strings are the names by which these operations are called from outside typed code, so a
  // method renamed in C++ should keep its string here.
  b.Op("SoundPlay", &GameMnger::SoundPlay);
  b.Op("HomeBtnON", &GameMnger::HomeBtnON);
  b.Op("GameStart", &GameMnger::GameStart);
  b.Op("DailyStart", &GameMnger::DailyStart);
  b.Op("GameStart2", &GameMnger::GameStart2);
  b.Op("TapGuideClose", &GameMnger::TapGuideClose);
  b.Op("ScoreTimerStart", &GameMnger::ScoreTimerStart);
  b.Op("ScoreTimerStop", &GameMnger::ScoreTimerStop);
  b.Op("ReplayCount", &GameMnger::ReplayCount);
  b.Op("Continue_Coin", &GameMnger::Continue_Coin);
  b.Op("Continue_Ad", &GameMnger::Continue_Ad);
  b.Op("Continue", &GameMnger::Continue);
  b.Op("PlayerShieldOff", &GameMnger::PlayerShieldOff);
  b.Op("Replay", &GameMnger::Replay);
  b.Op("BoxDelete", &GameMnger::BoxDelete);
  b.Op("BallPosReset", &GameMnger::BallPosReset);
  b.Op("OptionMenuOpen", &GameMnger::OptionMenuOpen);
  b.Op("OptionMenuClose", &GameMnger::OptionMenuClose);
  b.Op("OptionQuality", &GameMnger::OptionQuality);
  b.Op("OptionBGM", &GameMnger::OptionBGM);
  b.Op("OptionSFX", &GameMnger::OptionSFX);
  b.Op("ExitOpen", &GameMnger::ExitOpen);
  b.Op("ExitClose", &GameMnger::ExitClose);
  b.Op("Exit", &GameMnger::Exit);
  b.Op("GoReview", &GameMnger::GoReview);
  b.Op("GoCorvella", &GameMnger::GoCorvella);
  b.Op("NoRandomIdx", &GameMnger::NoRandomIdx);
  b.Op("RandomIdx", &GameMnger::RandomIdx);
  b.Op("Achive_LevelUp", &GameMnger::Achive_LevelUp);
  b.Op("TrackColor", &GameMnger::TrackColor);
  b.Op("RandomTrack", &GameMnger::RandomTrack);
  b.Op("TrackMenuOpen", &GameMnger::TrackMenuOpen);
  b.Op("TrackBtnCheck", &GameMnger::TrackBtnCheck);
  b.Op("TrackBtnR", &GameMnger::TrackBtnR);
  b.Op("TrackBtnL", &GameMnger::TrackBtnL);
  b.Op("TrackSelect", &GameMnger::TrackSelect);
  b.Op("TrackRandomSelect", &GameMnger::TrackRandomSelect);
  b.Op("TrackMenuClose", &GameMnger::TrackMenuClose);
  b.Op("SkinMenuOpen", &GameMnger::SkinMenuOpen);
  b.Op("SkinMenuClose", &GameMnger::SkinMenuClose);
  b.Op("SelectRandomSkin", &GameMnger::SelectRandomSkin);
  b.Op("RandomSkins", &GameMnger::RandomSkins);
}

// The manager on "Main Camera" is preferred; without one there, the first manager found in the
// scene is taken. The result is null when there is no current scene or no manager, so callers have
// to check it, as a stage group does before it starts its release.
GameMnger* FindGameManager() {
  eng::Scene* scene = eng::Scene::Current();
  if (!scene) return nullptr;
  if (eng::Object* cam = scene->Find("Main Camera"))
    if (auto* gm = cam->GetComponent<GameMnger>()) return gm;
  auto all = scene->FindAll<GameMnger>();
  return all.empty() ? nullptr : all.front();
}

// --- Helpers ---

void GameMnger::SetActive(const eng::ObjectRef& o, bool active) {
  // An empty reference is skipped quietly, so callers such as the rest arrows and the reward coins
  // need no check of their own.
  if (eng::Object* obj = o.Get()) obj->SetActive(active);
}

void GameMnger::SetText(const eng::Ref<eng::Text>& t, const std::string& s) {
  // As with SetActive, an empty reference leaves everything as it is.
  if (eng::Text* text = t.Get()) text->text = s;
}

// Only refreshes the counter on screen. Whoever changes Num_Coins has to call this, and saving is
// a separate step, SaveCoins.
void GameMnger::ShowCoins() { SetText(TXT_Coins, fmt::format("{}", Num_Coins)); }

namespace {
// Moves an object to a local height and leaves x and z alone; null is accepted, so a reference
// that may be empty can be passed straight in.
void MoveLocalY(eng::Object* o, float y) {
  if (!o) return;
  glm::vec3 p = o->LocalPosition();
  p.y = y;
  o->SetLocalPosition(p);
}
// The object that carries a referenced component, or null for an empty reference, which suits
// MoveLocalY.
template <class T>
eng::Object* ObjectOf(const eng::Ref<T>& r) {
  T* c = r.Get();
  return c ? &c->GetObject() : nullptr;
}
}  // namespace

// --- Start-up ---

void GameMnger::Start() {
  // Comes first because every setting below is read through the saved values.
  save::SavedValues::InstallKeyTable();
  eng::Time::SetTargetFrameRate(60);

  // Tall screens render at 1280 pixels of height, the width scaled by the same factor.
  const int w = eng::Screen::Width(), h = eng::Screen::Height();
  // A 1440 x 2560 screen has factor 2 and renders at 720 x 1280; 1080 x 2340 has factor 1.828 and
  // gives 590 x 1280, the width being cut to a whole number. Screens of 1280 or less keep their
  // own size.
  if (h > 1280) {
    const float factor = static_cast<float>(h) / 1280.0f;
    eng::Screen::SetResolution(static_cast<int>(static_cast<float>(w) / factor), 1280, true);
  }

  // For both sound settings 0 means on and any other value means muted, which is why the mute
  // calls below test for not zero.
  Num_Bgm = save::SavedValues::Read(save::keys::Bgm);
  Num_Sfx = save::SavedValues::Read(save::keys::Sfx);
  if (eng::AudioSource* music = AS.Get()) music->SetMute(Num_Bgm != 0);
  SetActive(OBJ_SoundIMG[0], Num_Bgm == 0);
  SetActive(OBJ_SoundIMG[1], Num_Bgm != 0);
  BallControl* ball = BallC.Get();
  // Without a ball, or without a source on it, only the mute is skipped; the two effect images are
  // still set.
  if (eng::AudioSource* effects = ball ? ball->AS.Get() : nullptr) effects->SetMute(Num_Sfx != 0);
  SetActive(OBJ_SoundIMG[2], Num_Sfx == 0);
  SetActive(OBJ_SoundIMG[3], Num_Sfx != 0);
  Num_Quality = save::SavedValues::Read(save::keys::Quality);
  ApplyQuality();
  // The menu music starts after the mute has been applied, so a player who has switched music off
  // does not hear its opening.
  SoundPlay(0);

  // A saved number outside the tracks (or, below, the skins) is worn as number 0, and is number
  // 0 from here on, so that the menu shows it and the next save writes it.
  Num_CurrentTrack = save::SavedValues::Read(save::keys::Track);
  // With no materials at all the upper test is true even for 0, so the number still ends up as 0
  // and never negative.
  if (Num_CurrentTrack < 0 || Num_CurrentTrack >= static_cast<int>(Mat_Cylinder.size())) Num_CurrentTrack = 0;
  Num_RandomTrack = save::SavedValues::Read(save::keys::RandomTrack);
  // Both numbers are set, and in range, before TrackColor runs.
  Num_TempTrack = Num_CurrentTrack;
  TrackColor();

  // The cylinder turns for as long as the scene lives, on game time.
  if (eng::Object* cyl = OBJ_Cylinder.Get())
    eng::Tweens::Rotate(cyl, {360.0f, 0.0f, 0.0f}, 8.0f, eng::RotateMode::FastBeyond360)
        .SetEase(eng::Ease::Linear)
        .SetLoops(-1, eng::LoopType::Restart);

  Num_Coins = save::SavedValues::Read(save::keys::Coin);
  ShowCoins();
  Num_BestScore = save::SavedValues::Read(save::keys::BestScore);
  SetText(TXT_BestScore, fmt::format("{}m", Num_BestScore));
  // The last score is only loaded here; the score text starts at 0m whatever it was.
  Num_LastScore = save::SavedValues::Read(save::keys::LastScore);
  SetText(TXT_Score, "0m");

  Num_CurrentSkin = save::SavedValues::Read(save::keys::SelectSkin);
  if (Num_CurrentSkin < 0 || Num_CurrentSkin >= static_cast<int>(OBJ_Skins.size())) Num_CurrentSkin = 0;
  Num_RandomSkin = save::SavedValues::Read(save::keys::RandomSkin);
  // Any saved value of 1 or more counts as on. It runs in this start-up, which comes before the
  // ball's, so the skin number is settled by the time the ball puts its skin on.
  if (Num_RandomSkin >= 1) RandomSkins();

  eng::Routines::Start(*this, "UserLevel", UserLevel());
  // Has to come before the block for a zero best score below, which moves the upper main panel
  // again; in the other order this call would put the panel back.
  ApplyUpperLayout();
  eng::Routines::Start(*this, "BackKey", BackKey());

  // A best score of 0 stands for a player without a result yet: the title takes the place of the
  // game menu and the best score, and the upper main panel is lifted 500 units above its normal
  // place.
  if (Num_BestScore == 0) {
    SetActive(OBJ_GameMenu, false);
    SetActive(OBJ_BestScore, false);
    SetActive(OBJ_TitleText, true);
    MoveLocalY(ObjectOf(Rect_UpperMainUi), UpperLayoutOffset() + 500.0f);
  }
}

// Turns the marker's world x into a shift in local interface units, a thousand to one world unit,
// measured from 0.4. A marker at 0.35 gives 50, one at 0.45 gives -50, and one at 0.4, or no
// marker, gives no shift.
float GameMnger::UpperLayoutOffset() const {
  const eng::Object* marker = StandardPos.Get();
  const float x = marker ? marker->Position().x : 0.4f;
  return (0.4f - x) * 1000.0f;
}

// Applies one shift to the whole menu layout. The main, skin and option panels are set to the
// shift itself, but the coins, the track panel and the two buttons are moved from where they
// stand. A second call would therefore move those again, so it belongs in the start-up and should
// run once.
void GameMnger::ApplyUpperLayout() {
  const float d = UpperLayoutOffset();
  MoveLocalY(ObjectOf(Rect_UpperMainUi), d);
  if (eng::Object* coins = ObjectOf(Rect_Coins)) {
    glm::vec3 p = coins->LocalPosition();
    // Unlike the other moves this one also sets local z to 0.
    coins->SetLocalPosition({p.x, p.y + d, 0.0f});
  }
  MoveLocalY(ObjectOf(Rect_UpperSkinUi), d);
  if (eng::Object* track = ObjectOf(Rect_UpperTrackUi)) MoveLocalY(track, track->LocalPosition().y + d);
  MoveLocalY(OBJ_OptionMenu.Get(), d);
  // The two buttons go the opposite way to the panels: a shift of 50 raises the panels and lowers
  // the skip and start buttons by 50, which spreads the layout over a taller picture.
  if (eng::Object* skip = OBJ_SkipBtn.Get()) MoveLocalY(skip, skip->LocalPosition().y - d);
  if (eng::Object* start = ObjectOf(Rect_StartBtn)) MoveLocalY(start, start->LocalPosition().y - d);
}

// --- Music ---

void GameMnger::SoundPlay(int Nem) {
  eng::AudioSource* music = AS.Get();
  // A number without a clip is ignored and the music already playing goes on.
  if (!music || Nem < 0 || Nem >= static_cast<int>(Sound.size())) return;
  music->SetClip(Sound[Nem]);
  music->Play();
}

// What it switches on is OBJ_SkipBtn, whatever the name suggests; the game state stays as it was.
void GameMnger::HomeBtnON() { SetActive(OBJ_SkipBtn, true); }

// --- Back key ---

eng::Routine GameMnger::BackKey() {
  // Started once by Start and never finishes by itself, so the key is watched in every state,
  // including while menus are open.
  while (true) {
    if (eng::Input::BackKeyDown()) {
      // The state is looked at once per press, so one press takes one step: on the main menu it
      // opens the exit menu, and only the next press closes that again.
      switch (GS) {
        case GameState::Main: ExitOpen(); break;
        case GameState::Exit: ExitClose(); break;
        case GameState::SkinMenu: SkinMenuClose(); break;
        case GameState::TrackMenu: TrackMenuClose(); break;
        case GameState::OptionMenu: OptionMenuClose(); break;
        // The continue offer and the game-over menu share one answer, Replay.
        case GameState::Continue:
        case GameState::Gameover: Replay(); break;
        // During a run the key is deliberately without effect, so a stray press cannot end it.
        case GameState::Gameplay: break;
      }
    }
    // Stands outside the test so that every pass gives control back; without it the loop would
    // spin within one frame and the game would hang. It also keeps one press from being handled
    // twice in the same frame.
    co_await eng::NextFrame();
  }
}
