// Start-up and close of a run: the data folder and its lock, the log, the random seed, the
// settings, the first scene (the others on a worker), the scenario, the front end; a launch on
// the data folder, a scene made ready, a close as the player would quit.
#include "engine/app/Runner.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/physics/Physics.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Ui.h"

#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPage.h"
#endif

#ifndef SPINDREL_VERSION
#define SPINDREL_VERSION "0.0.0"
#endif

namespace eng::app {

namespace fs = std::filesystem;

void Runner::JoinLaterScenes(bool wait) {
  if (wait) StartLaterScenes();  // a switch (or the run's end) that comes before the first frame
  if (!later_.valid()) return;
#ifdef __EMSCRIPTEN__
  // No worker in the page: the later scenes compile here, on the main thread, once the first
  // frame shows.
  if (!wait && !firstFrameLogged_) return;
#else
  if (!wait && later_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
#endif
  LaterScenes done = later_.get();
  SceneManager::SetAwaitPlans(nullptr);
  for (auto& plan : done.plans) SceneManager::AddPlan(std::move(plan));
#if defined(__GLIBC__)
  // The worker's heap keeps what its compile freed (about 2 MB) for a thread that has ended.
  malloc_trim(0);
#endif
  if (!done.error.empty()) {
    log::FatalLine(done.error);
    fatal_ = true;
  }
}

void Runner::StartLaterScenes() {
  if (laterFiles_.empty()) return;
  later_ = std::async(std::launch::async, CompileLater, std::move(laterFiles_));
  laterFiles_.clear();
}

bool Runner::Boot() {
#ifndef __EMSCRIPTEN__
  // A file-size limit below what the store or the log needs makes that write fail (and be kept
  // and tried again) instead of killing the game.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::error_code ec;
  const bool existed = fs::exists(opt_.dataDir, ec);
  fs::create_directories(opt_.dataDir, ec);
  if (ec) {
    // Not fatal: the saved values live in memory until the folder can be made (Prefs retries).
    std::fprintf(stderr, "spindrel: cannot create the data folder %s: %s; nothing is saved until it can be\n",
                 opt_.dataDir.c_str(), ec.message().c_str());
  } else if (!existed) {
    fs::permissions(opt_.dataDir, fs::perms::owner_all, ec);  // saved values are the player's alone
  }
  std::string lockWhy;
  switch (FolderLock::Take(opt_.dataDir, folderLock_, lockWhy)) {
    case FolderLock::Result::Held:
      break;
    case FolderLock::Result::Busy:
      std::fprintf(stderr, "spindrel: %s; quit it first\n", lockWhy.c_str());
      return false;
    case FolderLock::Result::Unavailable:
      std::fprintf(stderr, "spindrel: %s; running without the lock against a second copy\n", lockWhy.c_str());
      break;
  }
#ifdef __EMSCRIPTEN__
  // The browser's console is the log; a file would only grow in the browser's storage.
  log::Init({});
#else
  log::Init(fs::path(opt_.dataDir) / "spindrel.log");
#endif
  log::Info("Spindrel {} starting (data folder {})", SPINDREL_VERSION, opt_.dataDir);
  Random::Seed(opt_.seedGiven ? opt_.seed : static_cast<uint64_t>(std::time(nullptr)));
  if (!opt_.lang.empty()) Application::OverrideLanguage(opt_.lang);

  const int w = opt_.screenW, h = opt_.screenH;
  Screen::SetSize(w, h);
  Screen::SetResolution(0, 0, false);

  Assets::SetRoot(AssetRoots());
  RegisterEngineTypes();
  if (hooks_.registerTypes) hooks_.registerTypes();

  std::string error;
  if (hooks_.loadSettings && !hooks_.loadSettings(error)) {
    log::FatalLine(error);
    return false;
  }
  // After the game's settings: the command line has the last word.
  for (const std::string& pair : opt_.outside) {
    const auto eq = pair.find('=');
    std::string why = "expected NAME=VALUE, e.g. ads.mode=skip";
    if (eq == std::string::npos || !outside::SetSetting(pair.substr(0, eq), pair.substr(eq + 1), why)) {
      std::string shown;  // one line: a newline in the value is shown escaped
      for (char c : pair) shown += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
      std::fprintf(stderr, "spindrel: --outside %s: %s\n", shown.c_str(), why.c_str());
      return false;
    }
  }
  // A run that draws keeps the UI pictures its scene loads decode, so the worker decodes them
  // and not the frame that first shows the scene. (Not the 3D textures: kept all at once, the
  // play scene's come to about 14 MiB more at the switch, for some 6 ms of that frame.)
  Sprite::KeepDecodedAtLoad(!opt_.headless);
  // Only the first scene is compiled before the first frame; the others (the play scene, with
  // most of the assets) are compiled on a worker while it shows, started after it is drawn.
  std::vector<SceneFile> scenes;
  std::shared_ptr<const ScenePlan> first;
  if (ListScenes(scenes, error)) first = CompileListed(scenes.front(), error);
  if (!first) {
    log::FatalLine(error);
    return false;
  }
  SceneManager::ClearPlans();
  SceneManager::AddPlan(first);
  for (const SceneFile& s : scenes) sceneOrder_.push_back(s.name);
  if (scenes.size() > 1) {
#ifdef __EMSCRIPTEN__
    later_ = std::async(std::launch::deferred, CompileLater, std::vector<SceneFile>(scenes.begin() + 1, scenes.end()));
#else
    laterFiles_.assign(scenes.begin() + 1, scenes.end());
    if (opt_.headless) StartLaterScenes();
#endif
    // A switch to a scene still being compiled waits for it.
    SceneManager::SetAwaitPlans([this] { JoinLaterScenes(); });
  }
  if (!opt_.scenario.empty()) {
    auto s = Scenario::Load(opt_.scenario, error);
    if (!s) {
      std::fprintf(stderr, "ERROR %s\n", error.c_str());
      return false;
    }
    scenario_ = std::move(*s);
  }
  const bool headless = opt_.headless;
  frontEnd_ = MakeFrontEnd(headless);
  FrontEndOptions feo;
  feo.offscreen = opt_.offscreen;
  feo.screenWidth = w;
  feo.screenHeight = h;
  feo.windowStateFile = (fs::path(opt_.dataDir) / "window.json").string();
  if (!frontEnd_->Init(feo, error)) {
    log::FatalLine(error);
    return false;
  }
  fixedFrames_ = headless || opt_.offscreen || (scenario_.has_value() && !opt_.realClock);
  Launch();
  return true;
}

void Runner::Launch() {
  Time::Reset();
  Input::Reset();
  Application::ClearQuit();
  prefs_ = Prefs::Open(fs::path(opt_.dataDir) / "prefs.sqlite");
  prefs_->WatchLock(folderLock_.get());
  if (hooks_.bindPrefs) hooks_.bindPrefs(prefs_.get());
  outside::Open(opt_.dataDir, prefs_ ? prefs_->File() : fs::path());
  SceneManager::LoadNow(sceneOrder_.front());
  SceneReady();
}

void Runner::SceneReady() {
  Scene* scene = Scene::Current();
  if (!scene) return;
  Ui::ResetInput();
  UiFocus::Reset();
  std::vector<std::string> errors;
  if (!Ui::CheckScene(*scene, errors)) {
    for (const auto& e : errors) {
      log::Error("scene {}: {}", scene->Name(), e);
      std::fprintf(stderr, "spindrel: scene %s: %s\n", scene->Name().c_str(), e.c_str());
    }
    fatal_ = true;
  }
  if (hooks_.sceneBuilt) hooks_.sceneBuilt(*scene, opt_.fps);
  frontEnd_->SceneLoaded(*scene);
  // Once this scene has drawn a frame, pictures it did not draw let go of their pixels; not
  // while the worker still loads the next scene's.
  dropKeptPixels_ = !later_.valid();
}

void Runner::Close() {
  SceneManager::Unload();
  Routines::Clear();
  Invoke::Clear();
  Tweens::Clear();
  Physics::Clear();
  frontEnd_->StopAudio();
  outside::Close();
  if (prefs_) prefs_->Commit();
  if (hooks_.bindPrefs) hooks_.bindPrefs(nullptr);
  prefs_.reset();
}

ScenarioHost Runner::Host() {
  ScenarioHost h;
  h.restart = [this] {
    log::Info("restart: quitting and launching again on the same data folder");
    Close();
    Screen::SetResolution(0, 0, false);
    Launch();
  };
  h.screenshot = [this](const std::string& path) { return frontEnd_->Screenshot(path); };
  h.prefs = [this] { return prefs_.get(); };
  h.setFocus = [this](bool focused) { scenarioFocusLost_ = !focused; };
  h.screenRect = [this](const Object& o, glm::vec4& r) { return frontEnd_->ScreenRect(o, r); };
  h.extraRoot = hooks_.scenarioRoot;
  h.readSaved = hooks_.readSaved;
  h.writeSaved = [this](const std::string& k, int v) {
    if (hooks_.writeSaved) hooks_.writeSaved(k, v);
    if (prefs_) prefs_->Flush();  // a scripted write is in the file before the next line runs
  };
  return h;
}

void Runner::Shutdown() {
  Close();
  frontEnd_->Shutdown();
  log::Info("Spindrel stopped");
  log::Shutdown();
}

}  // namespace eng::app
