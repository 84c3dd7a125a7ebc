// The main loop of a run: what the game's frames are fed, one turn of the loop, the run's end.
#include "engine/app/Runner.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <thread>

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
    if (r_.catchUp_) {  // a frame that makes up for a late one: no pacing, nothing drawn
      r_.owed_ -= kHeadlessFrame;
      return kHeadlessFrame;
    }
    const float real = r_.frontEnd_->PaceFrame(Time::TargetFrameRate());
    const bool paused = r_.frontEnd_->Paused() || r_.scenarioFocusLost_;
    if (paused != r_.pauseTold_) {
      r_.pauseTold_ = paused;
      if (Scene* scene = Scene::Current())
        scene->ForEachLive([paused](Component& c) { c.OnApplicationPause(paused); });
    }
    if (paused) {  // clock and audio stand still until focus returns; the time away is not owed
      r_.owed_ = 0.0;
      return std::nullopt;
    }
    return r_.fixedFrames_ ? kHeadlessFrame : r_.SteadyFrame(real);
  }
  Prefs* SavedValues() override { return r_.prefs_.get(); }
  void SceneSwitched(Scene&) override { r_.SceneReady(); }
  void Draw(Scene& scene) override {
    if (r_.catchUp_) return;
    r_.saveNotice_.Frame(r_.prefs_.get());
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

// A window's frames are whole steps of 1/60 s, the steps of a headless run, so a run played in
// the window plays back from its replay exactly. The real time each frame took is owed to the
// game and paid one step a frame: a frame that comes early (a faster display, a replay watched
// slowly) waits out the rest, and a late one is made up by frames that are not drawn.
float Runner::SteadyFrame(float real) {
  const double speed = hooks_.playbackSpeed > 0.0 ? hooks_.playbackSpeed : 1.0;
  owed_ = std::min(owed_ + static_cast<double>(real) * speed, static_cast<double>(Time::kMaxFrameTime) * speed);
  owed_ -= kHeadlessFrame;
#ifndef __EMSCRIPTEN__  // the browser's early animation frames are skipped instead (BrowserFrame)
  if (owed_ < -kHeadlessFrame)
    std::this_thread::sleep_for(std::chrono::duration<double>((-owed_ - kHeadlessFrame) / speed));
#endif
  return kHeadlessFrame;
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
  for (int extra = 0; !fixedFrames_ && owed_ >= kHeadlessFrame && extra < kMostCatchUpFrames; ++extra) {
    catchUp_ = true;
    const FrameResult more = RunFrame(feed);
    catchUp_ = false;
    if (more == FrameResult::Ended) return false;
    if (more == FrameResult::StoodStill) break;
    ++feed.framesRun;
  }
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
