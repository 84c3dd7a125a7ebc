// Tracks: the cylinder's material and the sky's colour, the track menu and random tracks.
// The track in use is Num_CurrentTrack; the menu views Num_TempTrack. Only TrackSelect and
// TrackRandomSelect write saved values here.
#include <array>

#include <fmt/format.h>

#include "engine/platform/Random.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sky.h"
#include "engine/ui/Text.h"
#include "base/GameMnger.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

namespace {
// The sky's horizon colour of each track, in bytes. Tracks 1, 5 and 11 share one.
constexpr std::array<std::array<int, 3>, 20> kSkyColors = {{
    {49, 51, 60},  {100, 65, 95},  {110, 85, 50}, {70, 60, 50},  {49, 51, 60},
    {60, 80, 95},  {100, 80, 50},  {70, 45, 85},  {50, 70, 85},  {100, 80, 70},
    {49, 51, 60},  {70, 85, 85},   {45, 75, 120}, {60, 60, 70},  {110, 90, 50},
    {50, 80, 100}, {25, 105, 115}, {75, 85, 95},  {0, 45, 90},   {80, 0, 200},
}};

// A random pick draws again when it hits the track in use, this many draws in all.
constexpr int kRandomTrackDraws = 99;
}  // namespace

void GameMnger::TrackColor() {
  if (Num_TempTrack < 0 || Num_TempTrack >= static_cast<int>(kSkyColors.size())) return;
  const auto& c = kSkyColors[static_cast<size_t>(Num_TempTrack)];
  eng::Sky::SetColor("_Color1", {static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                                 static_cast<float>(c[2]) / 255.0f, 0.0f});
}

void GameMnger::PutTrackOnCylinder(int track) {
  if (track < 0 || track >= static_cast<int>(Mat_Cylinder.size())) return;
  eng::Object* cyl = OBJ_Cylinder.Get();
  if (auto* renderer = cyl ? cyl->GetComponent<eng::MeshRenderer>() : nullptr)
    renderer->SetMaterial(Mat_Cylinder[static_cast<size_t>(track)]);
}

void GameMnger::RandomTrack() {
  const int count = static_cast<int>(Mat_Cylinder.size());
  for (int draw = 0; draw < kRandomTrackDraws; ++draw) {
    const int pick = eng::Random::Range(0, count);
    if (pick == Num_CurrentTrack) continue;
    PutTrackOnCylinder(pick);
    Num_CurrentTrack = pick;
    Num_TempTrack = pick;
    TrackColor();
    return;
  }
}

void GameMnger::TrackMenuOpen() {
  GS = GameState::TrackMenu;
  Num_TempTrack = Num_CurrentTrack;
  SetActive(OBJ_MainMenu, false);
  SetActive(OBJ_GameMenu, false);
  SetActive(OBJ_BestScore, false);
  SetActive(OBJ_TrackMenu, true);
  TrackBtnCheck();
  SetText(Txt_UnlockAllTrck, "20/20");
  TrackColor();
}

void GameMnger::TrackBtnCheck() {
  SetText(Txt_CurrentTrack, fmt::format("{}", Num_TempTrack + 1));
  PutTrackOnCylinder(Num_TempTrack);
  if (Num_RandomTrack == 0) {
    SetActive(OBJ_TrackRandomIMG, false);
    SetActive(OBJ_TrackSelectIMG, Num_CurrentTrack == Num_TempTrack);
  }
  const int last = static_cast<int>(Mat_Cylinder.size()) - 1;
  SetActive(OBJ_TrackSelectBtnR, Num_TempTrack == 0 || Num_TempTrack != last);
  SetActive(OBJ_TrackSelectBtnL, Num_TempTrack > 0);
}

void GameMnger::TrackBtnR() {
  if (Num_TempTrack >= static_cast<int>(Mat_Cylinder.size()) - 1) return;
  ++Num_TempTrack;
  TrackBtnCheck();
  TrackColor();
}

void GameMnger::TrackBtnL() {
  if (Num_TempTrack <= 0) return;
  --Num_TempTrack;
  TrackBtnCheck();
  TrackColor();
}

void GameMnger::TrackSelect() {
  SetActive(OBJ_TrackRandomIMG, false);
  SetActive(OBJ_TrackSelectIMG, true);
  Num_CurrentTrack = Num_TempTrack;
  Num_RandomTrack = 0;
  save::SavedValues::Write(save::keys::Track, Num_TempTrack);
  save::SavedValues::Write(save::keys::RandomTrack, 0);
}

void GameMnger::TrackRandomSelect() {
  SetActive(OBJ_TrackRandomIMG, true);
  SetActive(OBJ_TrackSelectIMG, false);
  Num_RandomTrack = 1;
  save::SavedValues::Write(save::keys::RandomTrack, 1);
}

void GameMnger::TrackMenuClose() {
  GS = GameState::Main;
  SetActive(OBJ_MainMenu, true);
  // The header and the best score stay hidden while no best score exists (the title shows).
  SetActive(OBJ_GameMenu, Num_BestScore != 0);
  SetActive(OBJ_BestScore, Num_BestScore != 0);
  SetActive(OBJ_TrackMenu, false);
  if (Num_RandomTrack == 1) RandomTrack();
  else PutTrackOnCylinder(Num_CurrentTrack);
  Num_TempTrack = Num_CurrentTrack;
  TrackColor();
}
