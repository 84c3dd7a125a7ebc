#pragma once
// The game manager's state. Kept only in memory, so its numbering is free; new values go at
// the end all the same.
#include "engine/core/Reflection.h"

enum class GameState { Main, Exit, SkinMenu, TrackMenu, OptionMenu, Gameplay, Continue, Gameover };

ENG_ENUM(GameState, "Main", "Exit", "SkinMenu", "TrackMenu", "OptionMenu", "Gameplay", "Continue", "Gameover")
