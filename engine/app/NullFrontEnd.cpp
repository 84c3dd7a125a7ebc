#include "engine/app/FrontEnd.h"

#if SPINDREL_HAVE_UI
#include "engine/ui/Ui.h"
#endif
#if SPINDREL_HAVE_AUDIO
#include "engine/audio/Audio.h"
#endif
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"

namespace eng {

// Headless: nothing is drawn and nothing is heard, but layout still answers (scenarios tap
// controls by their rectangles) and audio sources keep their state as data.
class NullFrontEnd : public FrontEnd {
 public:
  bool Init(const FrontEndOptions& options, std::string&) override {
#if SPINDREL_HAVE_AUDIO
    Audio::Init(true);
#endif
#if SPINDREL_HAVE_UI
    Ui::SetScreenSize(options.screenWidth, options.screenHeight);
#endif
    return true;
  }
  void PollEvents() override {
#if SPINDREL_HAVE_UI
    Ui::SetScreenSize(Screen::RenderWidth(), Screen::RenderHeight());  // the start-up may cap it
#endif
  }
  bool Paused() const override { return false; }
  float PaceFrame(int) override { return 1.0f / 60.0f; }
  void Draw(Scene&) override {}
  bool Screenshot(const std::string&) override { return false; }
  bool ScreenRect(const Object& object, glm::vec4& rect) override {
#if SPINDREL_HAVE_UI
    auto r = Ui::ScreenRect(object);
    if (!r) return false;
    rect = {r->x, r->y, r->w, r->h};
    return true;
#else
    (void)object;
    (void)rect;
    return false;
#endif
  }
  void Shutdown() override {
#if SPINDREL_HAVE_AUDIO
    Audio::Shutdown();
#endif
  }
};

std::unique_ptr<FrontEnd> MakeNullFrontEnd() { return std::make_unique<NullFrontEnd>(); }

#if !SPINDREL_HAVE_WINDOW
std::unique_ptr<FrontEnd> MakeFrontEnd(bool headless) {
  if (!headless) log::Info("this build has no window yet; running headless");
  return MakeNullFrontEnd();
}
#endif

}  // namespace eng
