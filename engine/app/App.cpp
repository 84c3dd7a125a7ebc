// The application's entry: the command line read, then the run (engine/app/Runner.h).
#include "engine/app/App.h"

#include <sys/stat.h>

#include "engine/app/CommandLine.h"
#include "engine/app/Runner.h"

namespace eng {

int RunApp(int argc, char** argv, const GameHooks& hooks) {
  // Files and folders the game makes (saved values, the log) are the player's alone.
  ::umask(077);
  app::Options opt;
  if (const auto status = app::ParseCommandLine(argc, argv, opt)) return *status;
#ifdef __EMSCRIPTEN__
  // main returns at once and the browser calls the frames, so what they use must outlive it.
  static const GameHooks browserHooks = hooks;
  static app::Runner browserRunner(opt, browserHooks);
  browserRunner.RunInBrowser();
  return 0;
#else
  app::Runner runner(opt, hooks);
  return runner.Run();
#endif
}

}  // namespace eng
