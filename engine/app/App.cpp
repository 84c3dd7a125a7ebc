#include "engine/app/App.h"

#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/app/Frame.h"
#include "engine/app/FrontEnd.h"
#include "engine/app/Scenario.h"
#include "engine/core/Asset.h"
#include "engine/core/JsonText.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/prefs/FolderLock.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Ui.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/web/WebPage.h"
#endif

#ifndef SPINDREL_ASSET_ROOTS
#define SPINDREL_ASSET_ROOTS "assets"
#endif
#ifndef SPINDREL_VERSION
#define SPINDREL_VERSION "0.0.0"
#endif

namespace eng {

namespace {

namespace fs = std::filesystem;

struct Options {
  bool headless = false;
  bool offscreen = false;
  std::string dataDir;
  uint64_t seed = 0;
  bool seedGiven = false;
  std::string lang;
  std::string screen = "720x1280";
  int screenW = 720, screenH = 1280;
  std::string scenario;
  long frames = -1;
  std::string screenshot;
  std::vector<std::string> outside;  // NAME=VALUE settings of the outside-service stand-ins
  bool fps = false;
};

// Limits of the command line. A screen side beyond what any GL driver draws, a frame count past
// days of play or a scenario file of many megabytes is a typing mistake, not a request.
constexpr int kMaxScreenSide = 16384;
constexpr long kMaxFrames = 10'000'000;  // 46 hours at 60 frames a second
constexpr std::uintmax_t kMaxScenarioBytes = 1 << 20;

// The whole text is one decimal number in [lo, hi]; nothing before or after it.
template <class T>
bool WholeNumber(const std::string& text, T lo, T hi, T& out) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseScreen(const std::string& text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return WholeNumber(text.substr(0, x), 1, kMaxScreenSide, w) && WholeNumber(text.substr(x + 1), 1, kMaxScreenSide, h);
}

// A language tag: a primary subtag of 2-3 letters, then subtags of 1-8 letters or digits
// ("ko", "en-US", "pt_BR").
bool IsLanguageTag(const std::string& tag) {
  size_t i = 0;
  while (i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i]))) ++i;
  if (i < 2 || i > 3) return false;
  while (i < tag.size()) {
    if (tag[i] != '-' && tag[i] != '_') return false;
    size_t j = ++i;
    while (j < tag.size() && std::isalnum(static_cast<unsigned char>(tag[j]))) ++j;
    if (j == i || j - i > 8) return false;
    i = j;
  }
  return true;
}

// A CLI11 check from a function that returns the reason a text is refused (empty: accepted).
CLI::Validator Check(std::function<std::string(const std::string&)> why, const char* name) {
  return CLI::Validator([why = std::move(why)](std::string& v) { return why(v); }, name);
}

std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
  return web::kDataDir;  // kept in the browser's IndexedDB (the page mounts it)
#endif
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

// A scene of the build: its name and its file.
struct SceneFile {
  std::string name;
  std::string file;
};

// The scenes of the build in order (assets/scenes/build.json lists them, the first starts), each
// with its file found.
bool ListScenes(std::vector<SceneFile>& out, std::string& error) {
  const std::string listFile = Assets::Resolve("scenes/build.json");
  if (listFile.empty()) {
    error = LoadError{"scenes/build.json", "", "not found under " + Assets::Root()}.Message();
    return false;
  }
  std::string text;
  {
    std::ifstream in(listFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  LoadError le;
  nlohmann::json list;
  if (!ParseJsonText(text, listFile, list, le)) {
    error = le.Message();
    return false;
  }
  auto fail = [&](const std::string& where, const std::string& reason) {
    le.where = where;
    le.reason = reason;
    LocateInText(text, le);
    error = le.Message();
    return false;
  };
  if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array() || list["scenes"].empty())
    return fail("/scenes", "expected a non-empty array of scene names");
  for (size_t i = 0; i < list["scenes"].size(); ++i) {
    const auto& n = list["scenes"][i];
    if (!n.is_string()) return fail("/scenes/" + std::to_string(i), "expected a scene name");
    const std::string name = n.get<std::string>();
    const std::string file = Assets::Resolve("scenes/" + name + ".json");
    if (file.empty()) return fail("/scenes/" + std::to_string(i), "no file scenes/" + name + ".json");
    out.push_back({name, file});
  }
  return true;
}

// Compiles one scene of the list. Touches nothing but the asset cache, so it may run on a
// worker thread.
std::shared_ptr<const ScenePlan> CompileListed(const SceneFile& scene, std::string& error) {
  LoadError sceneError;
  auto plan = CompileSceneFile(scene.file, sceneError);
  if (!plan) {
    error = sceneError.Message();
    return nullptr;
  }
  if (plan->name != scene.name) {
    LoadError named{scene.file, "/name", "the scene is named '" + plan->name + "' but listed as '" + scene.name + "'"};
    std::ifstream in(scene.file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    LocateInText(ss.str(), named);
    error = named.Message();
    return nullptr;
  }
  return plan;
}

// The scenes after the first, compiled on a worker thread while the first one shows: the
// plans in order, or the first scene's error that stopped it.
struct LaterScenes {
  std::vector<std::shared_ptr<const ScenePlan>> plans;
  std::string error;
};

LaterScenes CompileLater(std::vector<SceneFile> scenes) {
  LaterScenes out;
  for (const SceneFile& s : scenes) {
    auto plan = CompileListed(s, out.error);
    if (!plan) break;
    out.plans.push_back(std::move(plan));
  }
  return out;
}

class Runner {
 public:
  Runner(const Options& o, const GameHooks& h) : opt_(o), hooks_(h) {}

  int Run() {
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

 private:
  // Takes the worker's plans once it is done (wait: block until it is); a scene that did not
  // compile stops the run as it would have at boot.
  void JoinLaterScenes(bool wait = true) {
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

  // The worker for the scenes after the first starts once the first frame is drawn (at once in
  // a headless run): before it, the first frame has both cores to itself.
  void StartLaterScenes() {
    if (laterFiles_.empty()) return;
    later_ = std::async(std::launch::async, CompileLater, std::move(laterFiles_));
    laterFiles_.clear();
  }

  bool Boot() {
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
        std::fprintf(stderr, "spindrel: --outside %s: %s\n", pair.c_str(), why.c_str());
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
    // Once this scene has drawn a frame, pictures it did not draw let go of their pixels; not
    // while the worker still loads the next scene's.
    dropKeptPixels_ = !later_.valid();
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

  // What the game's own frames are fed: the front end's events and pacing (or scripted
  // input and fixed 1/60 s frames), the store's commit, the front end's draw.
  class GameFeed : public FrameFeed {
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

  int Loop() {
    const ScenarioHost host = Host();
    GameFeed feed(*this, host);
    while (Turn(feed, host)) {
    }
    return Finish();
  }

  // One turn of the main loop; false once the run has ended.
  bool Turn(GameFeed& feed, const ScenarioHost& host) {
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
 public:
  // The browser runs the frames: one loop turn per animation frame, from a callback, so the page
  // stays responsive (a loop of our own would need the whole program rewritten by ASYNCIFY).
  void RunInBrowser() {
    if (!Boot()) {
      JoinLaterScenes();
      web::Exited(2);
      return;
    }
    browserHost_ = Host();
    browserFeed_ = std::make_unique<GameFeed>(*this, browserHost_);
    emscripten_set_main_loop_arg(&Runner::BrowserFrame, this, 0, false);
  }

 private:
  static void BrowserFrame(void* self) {
    auto& r = *static_cast<Runner*>(self);
    const double start = emscripten_get_now();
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

  ScenarioHost browserHost_;
  std::unique_ptr<GameFeed> browserFeed_;
#endif

  // After the last turn: the run's exit status (and the screenshot asked for at exit).
  int Finish() {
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
  std::unique_ptr<FolderLock> folderLock_;  ///< held until the process ends, across restarts
  bool fixedFrames_ = false;
  bool fatal_ = false;  // a scene refused after it was built (miswired controls)
  bool firstFrameLogged_ = false;
  bool audioStarted_ = false;
  bool dropKeptPixels_ = false;  // after the next drawn frame, see SceneReady
  std::vector<SceneFile> laterFiles_;  ///< the scenes after the first, until their worker starts
  std::future<LaterScenes> later_;  ///< the scenes after the first, while they compile
  bool pauseTold_ = false;          // the components were last told the game is paused
  bool scenarioFocusLost_ = false;  // a scenario's "focus lost"
  std::chrono::steady_clock::time_point launched_ = std::chrono::steady_clock::now();
};

}  // namespace

int RunApp(int argc, char** argv, const GameHooks& hooks) {
  // Files and folders the game makes (saved values, the log) are the player's alone.
  ::umask(077);
  Options opt;
  CLI::App cli{"Spindrel: tap to throw the ball across the road; dodge what the turning cylinder brings."};
  cli.add_flag("--headless", opt.headless, "no window, no GL, no audio device; fixed 1/60 s frames");
  cli.add_flag("--offscreen", opt.offscreen, "draw with no window (software GL); fixed 1/60 s frames");
  cli.add_option("--data-dir", opt.dataDir, "folder of saved values and the log (default: the XDG data home)")
      ->check(Check([](const std::string& v) { return v.empty() ? "the data folder needs a name" : std::string(); }, "DIR"));
  std::string seedText, framesText;
  auto* seed = cli.add_option("--seed", seedText, "seed of the random source, for repeatable runs")
      ->check(Check([](const std::string& v) {
        uint64_t s = 0;
        return WholeNumber<uint64_t>(v, 0, UINT64_MAX, s)
                   ? std::string()
                   : "expected a whole number 0.." + std::to_string(UINT64_MAX) + ", got '" + v + "'";
      }, "N"));
  cli.add_option("--lang", opt.lang, "language code instead of the system's (ko, en)")
      ->check(Check([](const std::string& v) {
        return IsLanguageTag(v) ? std::string() : "expected a language tag like ko or en-US, got '" + v + "'";
      }, "CODE"));
  cli.add_option("--screen", opt.screen, "screen size of headless and off-screen runs, WIDTHxHEIGHT")
      ->capture_default_str()
      ->check(Check([](const std::string& v) {
        int w = 0, h = 0;
        return ParseScreen(v, w, h)
                   ? std::string()
                   : "expected WIDTHxHEIGHT, each 1.." + std::to_string(kMaxScreenSide) + ", got '" + v + "'";
      }, "WxH"));
  cli.add_option("--scenario", opt.scenario, "run a scenario file and exit with its status")
      ->check(Check([](const std::string& v) -> std::string {
        std::error_code ec;
        const auto st = fs::status(v, ec);
        if (v.empty() || ec || !fs::exists(st)) return "no scenario file '" + v + "'";
        if (!fs::is_regular_file(st)) return "'" + v + "' is not a regular file";
        const auto size = fs::file_size(v, ec);
        if (ec || size > kMaxScenarioBytes)
          return "'" + v + "' is larger than " + std::to_string(kMaxScenarioBytes) + " bytes, too large for a scenario";
        return {};
      }, "FILE"));
  cli.add_option("--frames", framesText, "run this many frames, then exit")
      ->check(Check([](const std::string& v) {
        long f = 0;
        return WholeNumber<long>(v, 0, kMaxFrames, f)
                   ? std::string()
                   : "expected a whole number 0.." + std::to_string(kMaxFrames) + ", got '" + v + "'";
      }, "N"));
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
  // The checks above accepted these texts, so the conversions cannot fail.
  if (opt.seedGiven) WholeNumber<uint64_t>(seedText, 0, UINT64_MAX, opt.seed);
  if (!framesText.empty()) WholeNumber<long>(framesText, 0, kMaxFrames, opt.frames);
  ParseScreen(opt.screen, opt.screenW, opt.screenH);
  if (opt.dataDir.empty()) opt.dataDir = DefaultDataDir();
  if (opt.offscreen) opt.headless = false;
#ifdef __EMSCRIPTEN__
  // main returns at once and the browser calls the frames, so what they use must outlive it.
  static const GameHooks browserHooks = hooks;
  static Runner browserRunner(opt, browserHooks);
  browserRunner.RunInBrowser();
  return 0;
#else
  Runner runner(opt, hooks);
  return runner.Run();
#endif
}

}  // namespace eng
