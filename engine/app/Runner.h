#pragma once
// The run of the game, from start-up (RunnerStartup.cpp: the data folder, log, settings, first
// scene, front end, launch and close) to the main loop (RunnerLoop.cpp: what the frames are
// fed, the turns, the exit status).
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/BuildScenes.h"
#include "engine/app/CommandLine.h"
#include "engine/app/FrontEnd.h"
#include "engine/app/Scenario.h"
#include "engine/prefs/FolderLock.h"
#include "engine/app/SaveNotice.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/FrameGate.h"

namespace eng::app {

class Runner {
 public:
  Runner(const Options& o, const GameHooks& h);
  ~Runner();

  int Run();
#ifdef __EMSCRIPTEN__
  // The browser runs the frames: one loop turn per animation frame, from a callback, so the page
  // stays responsive (a loop of our own would need the whole program rewritten by ASYNCIFY).
  void RunInBrowser();
#endif

 private:
  class GameFeed;

  // Takes the worker's plans once it is done (wait: block until it is); a scene that did not
  // compile stops the run as it would have at boot.
  void JoinLaterScenes(bool wait = true);
  // The worker for the scenes after the first starts once the first frame is drawn (at once in
  // a headless run): before it, the first frame has both cores to itself.
  void StartLaterScenes();
  bool Boot();
  // A launch on the current data folder: fresh clock, fresh store, the first scene.
  void Launch();
  // A freshly built scene: buttons are wired now, so a miswired one stops the run at once.
  void SceneReady();
  // Quit as the player would: the scene ends, pending work is dropped, saved values are kept.
  void Close();
  ScenarioHost Host();
  int Loop();
  // One turn of the main loop; false once the run has ended.
  bool Turn(GameFeed& feed, const ScenarioHost& host);
  // A window frame's real seconds, paid as one fixed step (see RunnerLoop.cpp).
  float SteadyFrame(float real);
  static constexpr int kMostCatchUpFrames = 16;
  double owed_ = 0.0;     ///< real seconds (times the playback speed) not yet played
  bool catchUp_ = false;  ///< the frame running makes up for a late one
  // After the last turn: the run's exit status (and the screenshot asked for at exit).
  int Finish();
  void Shutdown();
#ifdef __EMSCRIPTEN__
  static void BrowserFrame(void* self);
  ScenarioHost browserHost_;
  std::unique_ptr<GameFeed> browserFeed_;
  FrameGate gate_;
#endif

  Options opt_;
  const GameHooks& hooks_;
  std::vector<std::string> sceneOrder_;
  std::optional<Scenario> scenario_;
  std::unique_ptr<FrontEnd> frontEnd_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<FolderLock> folderLock_;  ///< held until the process ends, across restarts
  bool fixedFrames_ = false;
  bool fatal_ = false;  // a scene refused after it was built (miswired controls)
  bool firstFrameLogged_ = false;
  SaveNotice saveNotice_;
  bool audioStarted_ = false;
  bool dropKeptPixels_ = false;  // after the next drawn frame, see SceneReady
  std::vector<SceneFile> laterFiles_;  ///< the scenes after the first, until their worker starts
  std::future<LaterScenes> later_;  ///< the scenes after the first, while they compile
  bool pauseTold_ = false;          // the components were last told the game is paused
  bool scenarioFocusLost_ = false;  // a scenario's "focus lost"
  std::chrono::steady_clock::time_point launched_ = std::chrono::steady_clock::now();
};

}  // namespace eng::app
