// The run's stage order: the templates in their own order, or shuffled from level 3 on; and
// the few things of the game manager the play field changes (coins, touch lock, stage groups).
#include "engine/platform/Random.h"
#include "base/GameMnger.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

void GameMnger::NoRandomIdx() {
  Num_ClearStage = 0;
  Num_RandomLevel.assign(OBJ_StageGroup.size(), 0);
  for (size_t i = 0; i < Num_RandomLevel.size(); ++i) Num_RandomLevel[i] = static_cast<int>(i);
}

void GameMnger::RandomIdx() {
  // Rejection sampling: draw each position until its value is new. A uniform permutation.
  Num_ClearStage = 0;
  const int n = static_cast<int>(OBJ_StageGroup.size());
  Num_RandomLevel.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    bool fresh = false;
    while (!fresh) {
      Num_RandomLevel[i] = eng::Random::Range(0, n);
      fresh = true;
      for (int k = 0; k < i; ++k)
        if (Num_RandomLevel[k] == Num_RandomLevel[i]) fresh = false;
    }
  }
}

void GameMnger::AddCoins(int n) {
  Num_Coins += n;
  ShowCoins();
}

void GameMnger::SaveCoins() { save::SavedValues::Write(save::keys::Coin, Num_Coins); }

void GameMnger::LockTouch(bool locked) { OK_TouchLock = locked; }

void GameMnger::SetLiveStageGroup(eng::Object& group) { OBJ_TempBoxCtrl = &group; }

void GameMnger::SetNextBlockTime(float seconds) { Num_NextBlockTime = seconds; }

eng::Object* GameMnger::NextStageGroup() {
  if (++Num_ClearStage >= static_cast<int>(OBJ_StageGroup.size())) Num_ClearStage = 0;
  const int at = Num_ClearStage;
  const int index = at < static_cast<int>(Num_RandomLevel.size()) ? Num_RandomLevel[at] : 0;
  return index >= 0 && index < static_cast<int>(OBJ_StageGroup.size()) ? OBJ_StageGroup[index].Get() : nullptr;
}
