// The option menu (music and effect toggles, the scene's scale), the exit confirmation and the store links.
// Toggles act and save at once; start-up re-applies them at the next launch.
#include <iterator>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderScale.h"
#include "field/BallControl.h"
#include "base/GameConfig.h"
#include "base/GameMnger.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

void GameMnger::OptionMenuOpen() {
  GS = GameState::OptionMenu;
  SetActive(OBJ_OptionMenu, true);
  SetActive(OBJ_MainMenu, false);
}

void GameMnger::OptionMenuClose() {
  GS = GameState::Main;
  SetActive(OBJ_OptionMenu, false);
  SetActive(OBJ_MainMenu, true);
}

void GameMnger::OptionBGM() {
  // Muting keeps the clip playing silently, so unmuting picks up where it has got to.
  const bool mute = Num_Bgm == 0;
  if (eng::AudioSource* music = AS.Get()) music->SetMute(mute);
  Num_Bgm = mute ? 1 : 0;
  save::SavedValues::Write(save::keys::Bgm, Num_Bgm);
  SetActive(OBJ_SoundIMG[0], !mute);
  SetActive(OBJ_SoundIMG[1], mute);
}

void GameMnger::OptionSFX() {
  const bool mute = Num_Sfx == 0;
  BallControl* ball = BallC.Get();
  if (eng::AudioSource* effects = ball ? ball->AS.Get() : nullptr) effects->SetMute(mute);
  Num_Sfx = mute ? 1 : 0;
  save::SavedValues::Write(save::keys::Sfx, Num_Sfx);
  SetActive(OBJ_SoundIMG[2], !mute);
  SetActive(OBJ_SoundIMG[3], mute);
}

namespace {
// The scene scales the option menu offers, by saved value; anything else is the game's choice.
constexpr struct {
  float scale;  // 0: the game's choice
  const char* text;
} kQualities[] = {{0.0f, "AUTO"}, {1.0f, "100%"}, {0.75f, "75%"}, {0.5f, "50%"}};
constexpr int kQualityCount = static_cast<int>(std::size(kQualities));
}  // namespace

void GameMnger::OptionQuality() {
  Num_Quality = Num_Quality >= 0 && Num_Quality < kQualityCount - 1 ? Num_Quality + 1 : 0;
  save::SavedValues::Write(save::keys::Quality, Num_Quality);
  ApplyQuality();
}

void GameMnger::ApplyQuality() {
  const int q = Num_Quality >= 0 && Num_Quality < kQualityCount ? Num_Quality : 0;
  eng::RenderScale::SetChoice(kQualities[q].scale);
  // The game's choice reads as a word; the percentages read the same in every language.
  SetText(TXT_Quality, q == 0 && eng::Application::SystemLanguage() == "ko" ? "자동" : kQualities[q].text);
}

void GameMnger::ExitOpen() {
  GS = GameState::Exit;
  SetActive(OBJ_ExitMenu, true);  // the main menu stays shown behind it
}

void GameMnger::ExitClose() {
  GS = GameState::Main;
  SetActive(OBJ_ExitMenu, false);
}

void GameMnger::Exit() { eng::Application::Quit(); }

void GameMnger::GoReview() {
  const GameConfig& c = GameConfig::Get();
  eng::Application::OpenLink(GameConfig::PageLink(c.packageId, c.webPage));
}

void GameMnger::GoCorvella() {
  const GameConfig& c = GameConfig::Get();
  eng::Application::OpenLink(GameConfig::PageLink(c.otherPackageId, c.otherWebPage));
}
