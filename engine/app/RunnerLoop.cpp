// The main loop of a run: what the game's frames are fed, one turn of the loop, the run's end.
#include "engine/app/Runner.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>

#include "engine/app/Frame.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Sprite.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/web/WebPage.h"
#endif

namespace eng::app {

// What the game's own frames are fed: the front end's events and pacing (or scripted
// input and fixed 1/60 s frames), the store's commit, the front end's draw.
class Runner::GameFeed : public FrameFeed {
 public:
  GameFeed(Runner& r, const ScenarioHost& host) : r_(r), host_(host) {}
  long framesRun = 0;

  bool FeedInput() override {
    r_.JoinLaterScenes(false);
    // The sound device opens once the first frame is up and no loader works beside it.
    if (r_.firstFrameLogged_ && !r_.audioStarted_ && !r_.later_.valid()) {
      r_.audioStarted_ = true;
      r_.frontEnd_->StartAudio();
    }
    r_.frontEnd_->PollEvents();
    if (r_.fatal_) return false;
    if (r_.scenario_) {
      if (!r_.scenario_->BeforeFrame(host_)) return false;
    } else if (Application::QuitRequested()) {
      return false;
    }
    return r_.opt_.frames < 0 || framesRun < r_.opt_.frames;
  }
  std::optional<float> RealSeconds() override {
    const float real = r_.frontEnd_->PaceFrame(Time::TargetFrameRate());
    const bool paused = r_.frontEnd_->Paused() || r_.scenarioFocusLost_;
    if (paused != r_.pauseTold_) {
      r_.pauseTold_ = paused;
      if (Scene* scene = Scene::Current())
        scene->ForEachLive([paused](Component& c) { c.OnApplicationPause(paused); });
    }
    if (paused) return std::nullopt;  // clock and audio stand still until focus returns
    return r_.fixedFrames_ ? kHeadlessFrame : real;
  }
  Prefs* SavedValues() override { return r_.prefs_.get(); }
  void SceneSwitched(Scene&) override { r_.SceneReady(); }
  void Draw(Scene& scene) override {
    r_.frontEnd_->Draw(scene);
    if (r_.dropKeptPixels_) {
      r_.dropKeptPixels_ = false;
      Sprite::DropKeptPixels();
#if defined(__GLIBC__)
      malloc_trim(0);  // they were decoded on the worker, whose heap keeps what is freed
#endif
    }
    if (!r_.firstFrameLogged_ && !r_.opt_.headless) {
      r_.firstFrameLogged_ = true;
#ifdef __EMSCRIPTEN__
      web::FirstFrameDrawn();
#endif
      const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r_.launched_).count();
      log::Info("first frame drawn {:.1f} ms after launch", ms);
      r_.StartLaterScenes();
    }
  }

 private:
  Runner& r_;
  const ScenarioHost& host_;
};

Runner::Runner(const Options& o, const GameHooks& h) : opt_(o), hooks_(h) {}
Runner::~Runner() = default;

int Runner::Run() {
  const bool booted = Boot();
  if (!booted) {
    JoinLaterScenes();
    return 2;
  }
  int status = Loop();
  JoinLaterScenes();  // a run however short checks every scene of the build
  if (fatal_) status = 2;
  Shutdown();
  return status;
}

int Runner::Loop() {
  const ScenarioHost host = Host();
  GameFeed feed(*this, host);
  while (Turn(feed, host)) {
  }
  return Finish();
}

bool Runner::Turn(GameFeed& feed, const ScenarioHost& host) {
  const FrameResult result = RunFrame(feed);
  if (result == FrameResult::Ended) return false;
  if (result == FrameResult::StoodStill) {
    if (scenario_ && scenarioFocusLost_) scenario_->AfterFrame(host);  // a scenario's frames pass as time away
    return true;
  }
  ++feed.framesRun;
  if (scenario_) scenario_->AfterFrame(host);
  return true;
}

#ifdef __EMSCRIPTEN__
void Runner::RunInBrowser() {
  if (!Boot()) {
    JoinLaterScenes();
    web::Exited(2);
    return;
  }
  browserHost_ = Host();
  browserFeed_ = std::make_unique<GameFeed>(*this, browserHost_);
  emscripten_set_main_loop_arg(&Runner::BrowserFrame, this, 0, false);
}

void Runner::BrowserFrame(void* self) {
  auto& r = *static_cast<Runner*>(self);
  const double start = emscripten_get_now();
  // Animation frames come at the display's rate (90 or 120 Hz on many phones); the game's
  // frames keep to its target, and a refresh without one keeps the last picture.
  if (!r.gate_.Due(start, Time::TargetFrameRate())) return;
  const bool more = r.Turn(*r.browserFeed_, r.browserHost_);
  web::FrameDone(emscripten_get_now() - start);
  if (more) return;
  emscripten_cancel_main_loop();
  int status = r.Finish();
  r.JoinLaterScenes();  // a run however short checks every scene of the build
  if (r.fatal_) status = 2;
  r.Shutdown();
  web::Exited(status);
}
#endif

int Runner::Finish() {
  if (fatal_) return 2;
  if (!opt_.screenshot.empty() && !frontEnd_->Screenshot(opt_.screenshot))
    log::Error("no screenshot written to {}: this run draws nothing (use --offscreen)", opt_.screenshot);
  if (scenario_) {
    const int status = scenario_->ExitStatus();
    log::Info("scenario {} ended with status {}", scenario_->File(), status);
    return status;
  }
  return 0;
}

}  // namespace eng::app
