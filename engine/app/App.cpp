#include "engine/app/App.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/app/Frame.h"
#include "engine/app/FrontEnd.h"
#include "engine/app/Scenario.h"
#include "engine/core/Asset.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Ui.h"

#ifndef SPINDREL_ASSET_ROOTS
#define SPINDREL_ASSET_ROOTS "assets"
#endif
#ifndef SPINDREL_VERSION
#define SPINDREL_VERSION "0.0.0"
#endif

namespace eng {

namespace {

namespace fs = std::filesystem;

constexpr float kHeadlessFrame = 1.0f / 60.0f;

struct Options {
  bool headless = false;
  bool offscreen = false;
  std::string dataDir;
  uint64_t seed = 0;
  bool seedGiven = false;
  std::string lang;
  std::string screen = "720x1280";
  std::string scenario;
  long frames = -1;
  std::string screenshot;
  std::vector<std::string> outside;  // NAME=VALUE settings of the outside-service stand-ins
  bool fps = false;
};

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "spindrel").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "spindrel").string();
  return "spindrel-data";
}

// SPINDREL_ASSETS wins; an installed game (PREFIX/bin/spindrel) reads PREFIX/share/spindrel; a
// binary in its build folder reads the generated and source folders it was built with.
std::string AssetRoots() {
  if (const char* env = std::getenv("SPINDREL_ASSETS"); env && *env) return env;
  const std::string exeDir = Application::ExecutableDir();
  if (!exeDir.empty()) {
    const fs::path installed = (fs::path(exeDir) / ".." / "share" / "spindrel").lexically_normal();
    std::error_code ec;
    if (fs::is_regular_file(installed / "scenes" / "build.json", ec)) return installed.string();
  }
  return SPINDREL_ASSET_ROOTS;
}

void RegisterEngineTypes() {
  RegisterPhysicsComponents();
  RegisterUiComponents();
  RegisterAudioComponents();
  RegisterRenderComponents();
}

// Compiles every scene of the build (assets/scenes/build.json lists them, the first starts).
bool CompileScenes(std::vector<std::string>& order, std::string& error) {
  const std::string listFile = Assets::Resolve("scenes/build.json");
  if (listFile.empty()) {
    error = "scenes/build.json: /: not found under " + Assets::Root();
    return false;
  }
  nlohmann::json list;
  try {
    std::ifstream in(listFile);
    list = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    error = listFile + ": /: malformed JSON: " + e.what();
    return false;
  }
  if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array() || list["scenes"].empty()) {
    error = listFile + ": /scenes: expected a non-empty array of scene names";
    return false;
  }
  SceneManager::ClearPlans();
  for (size_t i = 0; i < list["scenes"].size(); ++i) {
    const auto& n = list["scenes"][i];
    if (!n.is_string()) {
      error = listFile + ": /scenes/" + std::to_string(i) + ": expected a scene name";
      return false;
    }
    const std::string name = n.get<std::string>();
    const std::string file = Assets::Resolve("scenes/" + name + ".json");
    if (file.empty()) {
      error = listFile + ": /scenes/" + std::to_string(i) + ": no file scenes/" + name + ".json";
      return false;
    }
    LoadError le;
    auto plan = CompileSceneFile(file, le);
    if (!plan) {
      error = le.Message();
      return false;
    }
    if (plan->name != name) {
      error = file + ": /name: the scene is named '" + plan->name + "' but listed as '" + name + "'";
      return false;
    }
    SceneManager::AddPlan(plan);
    order.push_back(name);
  }
  return true;
}

class Runner {
 public:
  Runner(const Options& o, const GameHooks& h) : opt_(o), hooks_(h) {}

  int Run() {
    if (!Boot()) return 2;
    const int status = Loop();
    Shutdown();
    return status;
  }

 private:
  bool Boot() {
    std::error_code ec;
    fs::create_directories(opt_.dataDir, ec);
    if (ec) {
      std::fprintf(stderr, "spindrel: cannot use the data folder %s: %s\n", opt_.dataDir.c_str(), ec.message().c_str());
      return false;
    }
    log::Init(fs::path(opt_.dataDir) / "spindrel.log");
    log::Info("Spindrel {} starting (data folder {})", SPINDREL_VERSION, opt_.dataDir);
    Random::Seed(opt_.seedGiven ? opt_.seed : static_cast<uint64_t>(std::time(nullptr)));
    if (!opt_.lang.empty()) Application::OverrideLanguage(opt_.lang);

    int w = 0, h = 0;
    if (std::sscanf(opt_.screen.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
      std::fprintf(stderr, "spindrel: --screen takes WIDTHxHEIGHT, e.g. 720x1280 (got '%s')\n", opt_.screen.c_str());
      return false;
    }
    Screen::SetSize(w, h);
    Screen::SetResolution(0, 0, false);

    Assets::SetRoot(AssetRoots());
    RegisterEngineTypes();
    if (hooks_.registerTypes) hooks_.registerTypes();

    std::string error;
    if (hooks_.loadSettings && !hooks_.loadSettings(error)) {
      log::Error("settings refused: {}", error);
      std::fprintf(stderr, "spindrel: %s\n", error.c_str());
      return false;
    }
    // After the game's settings: the command line has the last word.
    for (const std::string& pair : opt_.outside) {
      const auto eq = pair.find('=');
      std::string why = "expected NAME=VALUE, e.g. ads.mode=skip";
      if (eq == std::string::npos || !outside::SetSetting(pair.substr(0, eq), pair.substr(eq + 1), why)) {
        std::fprintf(stderr, "spindrel: --outside %s: %s\n", pair.c_str(), why.c_str());
        return false;
      }
    }
    if (!CompileScenes(sceneOrder_, error)) {
      log::Error("scene refused: {}", error);
      std::fprintf(stderr, "spindrel: %s\n", error.c_str());
      return false;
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
      log::Error("cannot draw: {}", error);
      std::fprintf(stderr, "spindrel: %s\n", error.c_str());
      return false;
    }
    fixedFrames_ = headless || opt_.offscreen || scenario_.has_value();
    Launch();
    return true;
  }

  // A launch on the current data folder: fresh clock, fresh store, the first scene.
  void Launch() {
    Time::Reset();
    Input::Reset();
    Application::ClearQuit();
    prefs_ = Prefs::Open(fs::path(opt_.dataDir) / "prefs.sqlite");
    if (hooks_.bindPrefs) hooks_.bindPrefs(prefs_.get());
    outside::Open(opt_.dataDir, prefs_ ? prefs_->File() : fs::path());
    SceneManager::LoadNow(sceneOrder_.front());
    SceneReady();
  }

  // A freshly built scene: buttons are wired now, so a miswired one stops the run at once.
  void SceneReady() {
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
  }

  // Quit as the player would: the scene ends, pending work is dropped, saved values are kept.
  void Close() {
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

  ScenarioHost Host() {
    ScenarioHost h;
    h.restart = [this] {
      log::Info("restart: quitting and launching again on the same data folder");
      Close();
      Screen::SetResolution(0, 0, false);
      Launch();
    };
    h.screenshot = [this](const std::string& path) { return frontEnd_->Screenshot(path); };
    h.prefs = [this] { return prefs_.get(); };
    h.screenRect = [this](const Object& o, glm::vec4& r) { return frontEnd_->ScreenRect(o, r); };
    h.extraRoot = hooks_.scenarioRoot;
    h.readSaved = hooks_.readSaved;
    h.writeSaved = [this](const std::string& k, int v) {
      if (hooks_.writeSaved) hooks_.writeSaved(k, v);
      if (prefs_) prefs_->Commit();
    };
    return h;
  }

  // What the game's own frames are fed: the front end's events and pacing (or scripted
  // input and fixed 1/60 s frames), the store's commit, the front end's draw.
  class GameFeed : public FrameFeed {
   public:
    GameFeed(Runner& r, const ScenarioHost& host) : r_(r), host_(host) {}
    long framesRun = 0;

    bool FeedInput() override {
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
      if (r_.frontEnd_->Paused()) return std::nullopt;  // clock and audio stand still until focus returns
      return r_.fixedFrames_ ? kHeadlessFrame : real;
    }
    Prefs* SavedValues() override { return r_.prefs_.get(); }
    void SceneSwitched(Scene&) override { r_.SceneReady(); }
    void Draw(Scene& scene) override {
      r_.frontEnd_->Draw(scene);
      if (!r_.firstFrameLogged_ && !r_.opt_.headless) {
        r_.firstFrameLogged_ = true;
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r_.launched_).count();
        log::Info("first frame drawn {:.1f} ms after launch", ms);
      }
    }

   private:
    Runner& r_;
    const ScenarioHost& host_;
  };

  int Loop() {
    const ScenarioHost host = Host();
    GameFeed feed(*this, host);
    while (true) {
      const FrameResult result = RunFrame(feed);
      if (result == FrameResult::Ended) break;
      if (result == FrameResult::StoodStill) continue;
      ++feed.framesRun;
      if (scenario_) scenario_->AfterFrame(host);
    }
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

  void Shutdown() {
    Close();
    frontEnd_->Shutdown();
    log::Info("Spindrel stopped");
    log::Shutdown();
  }

  Options opt_;
  const GameHooks& hooks_;
  std::vector<std::string> sceneOrder_;
  std::optional<Scenario> scenario_;
  std::unique_ptr<FrontEnd> frontEnd_;
  std::unique_ptr<Prefs> prefs_;
  bool fixedFrames_ = false;
  bool fatal_ = false;  // a scene refused after it was built (miswired controls)
  bool firstFrameLogged_ = false;
  std::chrono::steady_clock::time_point launched_ = std::chrono::steady_clock::now();
};

}  // namespace

int RunApp(int argc, char** argv, const GameHooks& hooks) {
  Options opt;
  CLI::App cli{"Spindrel: tap to throw the ball across the road; dodge what the turning cylinder brings."};
  cli.add_flag("--headless", opt.headless, "no window, no GL, no audio device; fixed 1/60 s frames");
  cli.add_flag("--offscreen", opt.offscreen, "draw with no window (software GL); fixed 1/60 s frames");
  cli.add_option("--data-dir", opt.dataDir, "folder of saved values and the log (default: the XDG data home)");
  auto* seed = cli.add_option("--seed", opt.seed, "seed of the random source, for repeatable runs");
  cli.add_option("--lang", opt.lang, "language code instead of the system's (ko, en)");
  cli.add_option("--screen", opt.screen, "screen size of headless and off-screen runs, WIDTHxHEIGHT")->capture_default_str();
  cli.add_option("--scenario", opt.scenario, "run a scenario file and exit with its status");
  cli.add_option("--frames", opt.frames, "run this many frames, then exit");
  cli.add_option("--screenshot", opt.screenshot, "write the last frame to this PNG file at exit (needs drawing)");
  cli.add_option("--outside", opt.outside,
                 "behaviour of a local outside service, NAME=VALUE (e.g. ads.mode=skip, games.signin=refuse); repeatable");
  cli.add_flag("--fps", opt.fps, "show the frame-rate overlay over the play scene");
  cli.set_version_flag("--version", std::string("spindrel ") + SPINDREL_VERSION);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }
  opt.seedGiven = seed->count() > 0;
  if (opt.dataDir.empty()) opt.dataDir = DefaultDataDir();
  if (opt.offscreen) opt.headless = false;
  Runner runner(opt, hooks);
  return runner.Run();
}

}  // namespace eng
