// The front end of a drawn run: the SDL window (or its off-screen stand-in), the 3D renderer,
// the UI pass and the audio device, put together in the frame's draw phase.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

#include "engine/app/FrontEnd.h"
#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/sdl/Window.h"
#include "engine/render/RenderScale.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"

namespace eng {

std::unique_ptr<FrontEnd> MakeNullFrontEnd();

namespace {

// Sanitizer builds only: LeakSanitizer checks after the GL driver has been unloaded and then
// blames the driver's allocations on the game; keeping its files loaded lets it see them as
// reachable. Release builds do not do this.
void PinGlDriverForLeakChecks() {
#if defined(__SANITIZE_ADDRESS__)
  for (const char* lib : {"libEGL_mesa.so.0", "libglapi.so.0", "libgbm.so.1",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
#endif
}

#ifndef __EMSCRIPTEN__
// The window's size and full-screen state, kept in the data folder beside the saved values (not
// among them). A missing or unreadable file means the default window.
struct WindowState {
  int width = 0, height = 0;
  bool fullScreen = false;
};

// The kept state; a missing or unreadable file means the default window. A folder, a FIFO, a
// device or a link where the file should be is an error (`why`): it is no state of ours.
WindowState ReadWindowState(const std::string& path, std::string& why) {
  WindowState st;
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return st;
  std::string text;
  if (!ReadRegularFile(path, text, why, 1 << 16)) {
    why = path + ": cannot read the window's state: " + why;
    return st;
  }
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  const auto whole = [&](const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<long long>() : 0LL;
  };
  const long long w = whole("width"), h = whole("height");
  if (w >= 90 && w <= 16384 && h >= 160 && h <= 16384) {
    st.width = static_cast<int>(w);
    st.height = static_cast<int>(h);
  } else {
    log::Info("window: {} holds no usable size; the window opens at its default size", path);
  }
  // value() would throw on a hand-edited non-boolean.
  st.fullScreen = j.is_object() && j.contains("fullScreen") && j["fullScreen"].is_boolean() && j["fullScreen"].get<bool>();
  return st;
}

void WriteWindowState(const std::string& path, const WindowState& st) {
  if (path.empty() || st.width <= 0 || st.height <= 0) return;
  const std::string tmp = path + ".tmp";
  const std::string text =
      nlohmann::json{{"width", st.width}, {"height", st.height}, {"fullScreen", st.fullScreen}}.dump() + "\n";
  // A fresh file that refuses links: one planted at the temporary name is not written through.
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  if (!written) {
    log::Info("window: could not keep the window's size in {}", path);
    ::unlink(tmp.c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);  // replaces a link at the name, never follows it
  if (ec) {
    log::Info("window: could not keep the window's size in {}: {}", path, ec.message());
    ::unlink(tmp.c_str());
  }
}
#endif

class SdlFrontEnd : public FrontEnd {
 public:
  bool Init(const FrontEndOptions& options, std::string& error) override {
    PinGlDriverForLeakChecks();
    WindowOptions wo;
    // Fontconfig reads its whole configuration while the GL driver loads; its thread reads the
    // environment, so it starts only once the window has stopped changing it.
    wo.videoStarted = [] { Ui::PrefetchFont(); };
    wo.offscreen = options.offscreen;
    if (options.offscreen) {
      wo.width = options.screenWidth;
      wo.height = options.screenHeight;
      wo.vsync = false;
    }
    offscreen_ = options.offscreen;
    wo.controlsLater = true;  // opened after the first frame (Draw)
#ifdef __EMSCRIPTEN__
    // A page's canvas at the game's render size (the page letterboxes it); nothing to remember.
    wo.width = options.screenWidth;
    wo.height = options.screenHeight;
#else
    if (!offscreen_) {
      stateFile_ = options.windowStateFile;
      std::string why;
      const WindowState st = ReadWindowState(stateFile_, why);
      if (!why.empty()) {
        error = why;
        return false;
      }
      wo.width = st.width;
      wo.height = st.height;
      wo.fullScreen = st.fullScreen;
      wo.iconPath = Assets::Resolve("textures/app_icon.png");
    }
#endif
    window_ = Window::Create(wo, &error);
    if (!window_) return false;
    if (!renderer_.Init(Screen::RenderWidth(), Screen::RenderHeight())) {
      error = "the renderer could not start on this GL context (see the log)";
      return false;
    }
    if (!Ui::InitGraphics(error)) return false;
    renderer_.AddPass(
        [this](int w, int h) {
          if (scene_) Ui::Draw(*scene_, w, h);
        },
        [this](int w, int h, std::vector<glm::vec2>& quads) {
          if (scene_) Ui::Prepare(*scene_, w, h, quads);
        });
    window_->SetPauseCallback([](bool paused) {
      Audio::PauseAll(paused);
      log::Info("{}", paused ? "paused: the window lost focus" : "resumed: the window is back");
    });
    // The game picks the scene's scale only in a real window: off-screen pictures (tests,
    // benchmarks) stay the same from run to run.
    RenderScale::SetAutomatic(!offscreen_);
    last_ = std::chrono::steady_clock::now();
    return true;
  }

  void PollEvents() override {
    window_->PumpEvents();
    Ui::SetScreenSize(Screen::RenderWidth(), Screen::RenderHeight());
  }

  bool Paused() const override { return window_->Paused(); }

  float PaceFrame(int targetFps) override {
#ifndef __EMSCRIPTEN__  // the browser paces its animation frames; a sleep there would only spin
    if (!offscreen_) window_->Pace(targetFps);
#endif
    const auto now = std::chrono::steady_clock::now();
    const float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    frameStart_ = now;
#ifndef __EMSCRIPTEN__
    if (window_->Paused()) std::this_thread::sleep_for(std::chrono::milliseconds(30));
#endif
    return dt;
  }

  void Draw(Scene& scene) override {
    scene_ = &scene;
    renderer_.Resize(Screen::RenderWidth(), Screen::RenderHeight());
    renderer_.SetSceneScale(RenderScale::Current());
    Ui::RunOnGUI(scene);
    renderer_.DrawScene(scene);
    const PixelRect vp = window_->Viewport();
    renderer_.Present(window_->DrawableSize(), {vp.x, vp.y, vp.width, vp.height});
    // The frame's work, up to its picture presented (Present waits for the one before it to be
    // drawn), without the swap's and the pacing's waits for the display.
    if (drewOnce_ && !window_->Paused())
      RenderScale::Observe(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart_).count());
    window_->SwapBuffers();
    if (!drewOnce_) window_->OpenControls();
    drewOnce_ = true;
  }

  bool Screenshot(const std::string& path) override { return drewOnce_ && renderer_.Screenshot(path); }

  bool ScreenRect(const Object& object, glm::vec4& rect) override {
    auto r = Ui::ScreenRect(object);
    if (!r) return false;
    rect = {r->x, r->y, r->w, r->h};
    return true;
  }

  void SceneLoaded(Scene& scene) override { scene_ = &scene; }
  // After the first frame: probing the sound system takes a while and the first scene (the logo)
  // plays nothing. A clip loaded before is decoded for the device on its first play.
  void StartAudio() override { Audio::Init(offscreen_); }
  void StopAudio() override { scene_ = nullptr; }

  void Shutdown() override {
    scene_ = nullptr;
    Ui::ShutdownGraphics();
    renderer_.Shutdown();
    Audio::Shutdown();
#ifndef __EMSCRIPTEN__
    if (window_ && !offscreen_) {
      const glm::ivec2 size = window_->WindowedSize();
      WriteWindowState(stateFile_, {size.x, size.y, window_->FullScreen()});
    }
#endif
    window_.reset();
  }

 private:
  std::unique_ptr<Window> window_;
  Renderer renderer_;
  Scene* scene_ = nullptr;
  bool offscreen_ = false;
  bool drewOnce_ = false;
  std::string stateFile_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::time_point frameStart_;  ///< when the frame being drawn began
};

}  // namespace

std::unique_ptr<FrontEnd> MakeFrontEnd(bool headless) {
  if (headless) return MakeNullFrontEnd();
  return std::make_unique<SdlFrontEnd>();
}

}  // namespace eng
