/*
 * Reads the saved daily result and the time left on every frame, but rewrites each text only when
 * its number differs from the one last shown.
 */
#include "game/DailyCard.h"

#include <fmt/format.h>

#include "base/GameMnger.h"
#include "engine/ui/Text.h"
#include "replay/Daily.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

ENG_DEFINE_COMPONENT(DailyCard, "DailyCard")

void DailyCard::Reflect(eng::TypeBuilder<DailyCard>& b) {
  b.Field("GM", &DailyCard::GM).Required();
  b.Field("TXT_Best", &DailyCard::TXT_Best).Required();
  b.Field("TXT_Left", &DailyCard::TXT_Left).Required();
}

void DailyCard::Update() {
  save::SavedValues::InstallKeyTable();
  const bool today = save::SavedValues::Read(save::keys::DailyDate) == static_cast<int>(replay::daily::Today());
  // A result saved on another day counts as none, marked -1. The shown value starts at -2, so even
  // that first -1 is written out.
  const int best = today ? save::SavedValues::Read(save::keys::DailyBest) : -1;
  if (best != shownBest_) {
    shownBest_ = best;
    if (eng::Text* t = TXT_Best.Get()) t->text = best < 0 ? "TODAY: NEW RUN" : fmt::format("TODAY BEST {}m", best);
  }
  // Rounded up to whole minutes: 61 seconds left read as 2 minutes, and 1 second still reads as 1.
  const int minutes = (replay::daily::SecondsLeftToday() + 59) / 60;
  if (minutes != shownMinutes_) {
    shownMinutes_ = minutes;
    if (eng::Text* t = TXT_Left.Get()) t->text = fmt::format("{}h {:02}m LEFT", minutes / 60, minutes % 60);
  }
}
