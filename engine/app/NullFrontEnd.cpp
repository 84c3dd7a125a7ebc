#include "engine/app/FrontEnd.h"
#include "engine/app/Frame.h"

#include "engine/audio/Audio.h"
#include "engine/platform/Application.h"
#include "engine/ui/Ui.h"

namespace eng {

// Headless: nothing is drawn and nothing is heard, but layout still answers (scenarios tap
// controls by their rectangles) and audio sources keep their state as data.
class NullFrontEnd : public FrontEnd {
 public:
  bool Init(const FrontEndOptions& options, std::string&) override {
    Audio::Init(true);
    Ui::SetScreenSize(options.screenWidth, options.screenHeight);
    return true;
  }
  void PollEvents() override {
    Ui::SetScreenSize(Screen::RenderWidth(), Screen::RenderHeight());  // the start-up may cap it
  }
  bool Paused() const override { return false; }
  float PaceFrame(int) override { return kHeadlessFrame; }
  void Draw(Scene&) override {}
  bool Screenshot(const std::string&) override { return false; }
  bool ScreenRect(const Object& object, glm::vec4& rect) override {
    auto r = Ui::ScreenRect(object);
    if (!r) return false;
    rect = {r->x, r->y, r->w, r->h};
    return true;
  }
  void Shutdown() override { Audio::Shutdown(); }
};

std::unique_ptr<FrontEnd> MakeNullFrontEnd() { return std::make_unique<NullFrontEnd>(); }

}  // namespace eng
