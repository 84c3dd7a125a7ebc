// The overlay label queue.
#include "engine/ui/Gui.h"

#include "engine/platform/Log.h"

namespace eng {

namespace {
std::vector<Gui::QueuedLabel> gQueue;
bool gWarnedFull = false;
// Labels pile up only when OnGUI runs without a Draw to consume them; stop well before that hurts.
constexpr size_t kMaxQueued = 4096;
}  // namespace

void Gui::Label(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
  if (gQueue.size() >= kMaxQueued) {
    if (!gWarnedFull) log::Error("Gui::Label: {} labels queued and none drawn; is Ui::Draw called?", kMaxQueued);
    gWarnedFull = true;
    return;
  }
  gQueue.push_back({rect, std::string(text), style});
}

const std::vector<Gui::QueuedLabel>& Gui::Queued() { return gQueue; }

void Gui::Clear() {
  gQueue.clear();
  gWarnedFull = false;
}

}  // namespace eng
