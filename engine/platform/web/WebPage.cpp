#include "engine/platform/web/WebPage.h"

#include <emscripten.h>

// Each call is a no-op on a page that does not listen (Module.spindrel absent).
EM_JS(void, spindrel_page_first_frame, (), {
  if (Module.spindrel) Module.spindrel.firstFrame();
});
EM_JS(void, spindrel_page_frame_done, (double workMs), {
  if (Module.spindrel) Module.spindrel.frameDone(workMs);
});
EM_JS(void, spindrel_page_exited, (int status), {
  if (Module.spindrel) Module.spindrel.exited(status);
});

namespace eng::web {

void FirstFrameDrawn() { spindrel_page_first_frame(); }
void FrameDone(double workMs) { spindrel_page_frame_done(workMs); }
void Exited(int status) { spindrel_page_exited(status); }

}  // namespace eng::web
