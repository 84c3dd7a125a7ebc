// Levels, tracks and skins as far as the start-up, the back key and the end of a run need
// them today: the saved level and experience are read, the menus open and close. The level
// bar's count-up, the track and skin choices and their looks come with their own work.
#include "game/GameMnger.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

eng::Routine GameMnger::UserLevel() {
  Num_UserLevel = save::SavedValues::Read(save::keys::UserLevel);
  Num_CurrentUserExp = save::SavedValues::Read(save::keys::CurrentUserExp);
  Num_OldUserExp = save::SavedValues::Read(save::keys::OldUserExp);
  co_return;
}

void GameMnger::TrackColor() {}

void GameMnger::TrackMenuOpen() {
  GS = GameState::TrackMenu;
  SetActive(OBJ_TrackMenu, true);
  SetActive(OBJ_MainMenu, false);
}

void GameMnger::TrackMenuClose() {
  GS = GameState::Main;
  SetActive(OBJ_TrackMenu, false);
  SetActive(OBJ_MainMenu, true);
  Num_TempTrack = Num_CurrentTrack;
  TrackColor();
}

void GameMnger::SkinMenuOpen() {
  GS = GameState::SkinMenu;
  SetActive(OBJ_SkinMenu, true);
  SetActive(OBJ_MainMenu, false);
}

void GameMnger::SkinMenuClose() {
  GS = GameState::Main;
  SetActive(OBJ_SkinMenu, false);
  SetActive(OBJ_MainMenu, true);
}

void GameMnger::RandomSkins() {}
