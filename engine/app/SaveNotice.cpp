/*
 * Frame times how long Prefs::Saving() has been false without a break and, past kAfter, draws one
 * centred label until kFor has gone by. shown_ is set once and not cleared, so from then on the
 * store is no longer asked.
 */
#include "engine/app/SaveNotice.h"

#include <algorithm>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Gui.h"

namespace eng {

void SaveNotice::Frame(Prefs* prefs) {
  const Clock::time_point now = Clock::now();
  if (!shown_) {
    if (!prefs || prefs->Saving()) {
      // One good frame restarts the count: 1.9 s failing, one saving frame and 1.9 s failing show
      // nothing.
      failingSince_ = {};
      return;
    }
    if (failingSince_ == Clock::time_point{}) failingSince_ = now;
    if (now - failingSince_ < kAfter) return;
    shown_ = true;
    shownAt_ = now;
    log::Info("notice: progress is not being saved (told the player once)");
  }
  if (now - shownAt_ > kFor) return;
  const bool korean = Application::SystemLanguage() == "ko";
  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  GuiStyle style;
  style.alignment = TextAnchor::MiddleCenter;
  style.fontSize = std::max(14, static_cast<int>(h / 48.0f));
  style.color = {1.0f, 1.0f, 1.0f, 0.92f};
  // Between the title and the far end of the road, on the dark backdrop.
  const GuiRect band{0.0f, h * 0.245f, w, h * 0.035f};
  Gui::Label(band, korean ? "지금은 진행 상황이 저장되지 않아요" : "Your progress isn't being saved right now", style);
}

}  // namespace eng
