// The window's life: starting SDL's video, the window and its GL ES context, full screen.
#include "engine/platform/sdl/Window.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <stb/stb_image.h>

#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/sdl/Controls.h"
#include "engine/platform/sdl/Platform.h"
#include "engine/platform/sdl/WindowImpl.h"

namespace eng {

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  if (!impl_) return;
  if (!impl_->offscreen) Platform::UseSystemLinks(false);
  impl_->controls.Close();
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (impl_->offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

namespace {
// Variables set only while SDL's video starts, and only where the environment leaves them unset;
// taken away after, so what the game launches later (a browser for a link) gets the player's own.
class StartEnvironment {
 public:
  StartEnvironment() = default;
  StartEnvironment(const StartEnvironment&) = delete;
  StartEnvironment& operator=(const StartEnvironment&) = delete;
  ~StartEnvironment() {
    for (const char* name : set_) unsetenv(name);
  }
  void Set(const char* name, const char* value) {
    if (std::getenv(name)) return;
    setenv(name, value, 1);
    set_.push_back(name);
  }

 private:
  std::vector<const char*> set_;
};

// The window's icon from a PNG; a missing icon is logged and the window keeps SDL's default.
void SetIcon(SDL_Window* window, const std::string& path) {
  if (path.empty()) return;
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!pixels) {
    log::Info("window: no icon at {}: {}", path, stbi_failure_reason());
    return;
  }
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  stbi_image_free(pixels);
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* why) {
  std::string ignored;
  std::string& reason = why ? *why : ignored;
  // Off-screen wins over an SDL_VIDEODRIVER left in the environment.
  if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  // One pointer: touch must not also arrive as mouse events, nor mouse as touch.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasDisplay = display && *display, hasWayland = wayland && *wayland;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
#ifdef __EMSCRIPTEN__
  chosen = "emscripten";  // the page's canvas is the display
#endif
  if (!options.offscreen && !(chosen && *chosen)) {
    if (!hasDisplay && !hasWayland) {
      reason = "no display: DISPLAY and WAYLAND_DISPLAY are not set (use --headless or --offscreen)";
      return nullptr;
    }
    // Without a Wayland display SDL's Wayland probe only prints its own complaint.
    if (!hasWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  // Mesa's EGL prints its own warnings (twice over when its driver is missing) before SDL
  // reports the failure that the one line below names; a player who wants them can set the
  // variable.
  setenv("EGL_LOG_LEVEL", "fatal", 0);
  int videoStarted = -1;
  {
    StartEnvironment env;
    // Opening X's input method reads the locale's whole compose table (thousands of lines, 15-20
    // ms of a launch); the game takes no typed text, so it gets an empty one.
    env.Set("XCOMPOSEFILE", "/dev/null");
    // With no session bus named, libdbus forks dbus-launch to start one when SDL asks for the bus
    // (to keep the screen saver off, and for input methods): 3-4 ms, and a stray bus daemon
    // wherever dbus-launch is installed.
    env.Set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  if (videoStarted != 0) {
    if (!options.offscreen && (hasDisplay || hasWayland))
      reason = std::string("no display: the display ") + (hasDisplay ? display : wayland) +
               " cannot be reached (use --headless or --offscreen; SDL: " + SDL_GetError() + ")";
    else
      reason = std::string("no display: SDL video could not start (") + SDL_GetError() + ")";
    SDL_Quit();  // also lets go of the D-Bus connection SDL opened on the way
    return nullptr;
  }
  if (const char* driver = SDL_GetCurrentVideoDriver();
      !options.offscreen && driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
    if (!hasDisplay && !hasWayland)
      reason = "no display: DISPLAY and WAYLAND_DISPLAY are not set (use --headless or --offscreen)";
    else
      reason = std::string("no display: the display ") + (hasDisplay ? display : wayland) +
               " cannot be reached (use --headless or --offscreen)";
    SDL_Quit();
    return nullptr;
  }
  if (options.videoStarted) options.videoStarted();
  auto impl = std::make_unique<Impl>();
  impl->offscreen = options.offscreen;
  std::unique_ptr<Window> self(new Window(std::move(impl)));
  Impl& s = *self->impl_;

  // The context kind must be asked for before the window exists.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // A depth buffer of its own lets the renderer draw the scene straight into the window (or the
  // off-screen surface) while the picture fills it one to one: no full-screen copy a frame.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  int width = options.width, height = options.height;
  if (width <= 0 || height <= 0) {
    SDL_Rect usable{0, 0, 720, 1280};
    if (options.offscreen || SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 720, 1280};
    if (options.offscreen) {
      width = 720;
      height = 1280;
    } else {
      height = static_cast<int>(std::lround(usable.h * options.heightFraction));
      if (options.maxFittedHeight > 0) height = std::min(height, options.maxFittedHeight);
      height = std::max(160, height);
      width = std::max(90, static_cast<int>(std::lround(height * options.aspect)));
    }
  }
#ifndef __EMSCRIPTEN__
  // A kept size larger than the screen (another display, a hand-edited file) is fitted into
  // it, keeping its shape.
  if (!options.offscreen && options.width > 0 && options.height > 0) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (width > usable.w || height > usable.h)) {
      const double scale = std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
      log::Info("window: the kept size {}x{} is larger than the screen ({}x{}); fitted", width, height, usable.w,
                usable.h);
      width = std::max(90, static_cast<int>(width * scale));
      height = std::max(160, static_cast<int>(height * scale));
    }
  }
#endif
  Uint32 flags = SDL_WINDOW_OPENGL;
#ifndef __EMSCRIPTEN__
  if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
  else flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
#endif
  // On the web the canvas keeps the game's render size; the page scales and letterboxes it.
  s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!s.window) {
    reason = fmt::format("cannot open a {}x{} {}: {}", width, height, options.offscreen ? "off-screen surface" : "window",
                         SDL_GetError());
    return nullptr;
  }
  if (!options.offscreen) {
    SDL_SetWindowMinimumSize(s.window, 90, 160);
    SetIcon(s.window, options.iconPath);
    s.windowed = {width, height};
  }
  if (!options.controlsLater) s.controls.Open();
  s.context = SDL_GL_CreateContext(s.window);
  if (!s.context) {
    reason = fmt::format("no OpenGL ES 3.0 context for the {}x{} {}: {}", width, height,
                         options.offscreen ? "off-screen surface" : "window", SDL_GetError());
    return nullptr;
  }
  SDL_GL_MakeCurrent(s.window, s.context);
#ifdef __EMSCRIPTEN__
  s.vsync = true;  // the browser's animation frames pace the loop
#else
  s.vsync = !options.offscreen && options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!s.vsync) SDL_GL_SetSwapInterval(0);
#endif
  s.pacing = SwapPacing(s.vsync);

  const glm::ivec2 drawable = self->DrawableSize();
  Screen::SetSize(drawable.x, drawable.y);
  if (!options.offscreen) Platform::UseSystemLinks(true);
  log::Info("window: {}x{} drawable, driver {}, vsync {}", drawable.x, drawable.y, SDL_GetCurrentVideoDriver(),
            s.vsync ? "on" : "off");
  return self;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(impl_->window); }

bool Window::Offscreen() const { return impl_->offscreen; }

glm::ivec2 Window::WindowedSize() const { return impl_->windowed; }

int Window::PadCount() const { return impl_->controls.PadCount(); }

void Window::OpenControls() { impl_->controls.Open(); }

bool Window::FullScreen() const {
  return (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void Window::SetFullScreen(bool on) {
  Impl& s = *impl_;
  if (s.offscreen) return;
  const bool was = FullScreen();
  if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::Error("window: full screen {} failed: {}", on ? "on" : "off", SDL_GetError());
    return;
  }
  if (!on && was && s.windowed.x > 0 && s.windowed.y > 0) {
    SDL_SetWindowSize(s.window, s.windowed.x, s.windowed.y);
    s.settleUntil = SDL_GetTicks64() + 1000;
  }
}

}  // namespace eng
