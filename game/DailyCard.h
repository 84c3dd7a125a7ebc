#pragma once
// The main menu's daily card: today's best daily run and the time left in the day (UTC). Its
// button starts the daily run (GameMnger::DailyStart).
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class GameMnger;
namespace eng {
class Text;
}

class DailyCard : public eng::Component {
  ENG_COMPONENT(DailyCard)

  eng::Ref<GameMnger> GM;       ///< the game manager (scene)
  eng::Ref<eng::Text> TXT_Best;  ///< "BEST 123m" today, "NEW" before the day's first run (scene)
  eng::Ref<eng::Text> TXT_Left;  ///< "5h 12m LEFT" (scene)

  void Update() override;

 private:
  int shownBest_ = -2, shownMinutes_ = -1;
};
