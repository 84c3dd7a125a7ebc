#pragma once
// The window's state shared by its files (private to engine/platform/sdl).
#include <chrono>
#include <functional>

#include <SDL.h>
#include <glm/glm.hpp>

#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/sdl/Controls.h"
#include "engine/platform/sdl/Window.h"

namespace eng {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool offscreen = false;
  bool vsync = false;
  // Pause is the union of the reasons; each comes and goes with its own events.
  bool focused = true;
  bool minimised = false;
  bool background = false;
  bool paused = false;
  std::function<void(bool)> onPause;
  // The primary pointer: whichever of mouse or finger went down first owns it until it is up.
  enum class Owner { None, Mouse, Finger } owner = Owner::None;
  SDL_FingerID finger = 0;
  SwapPacing pacing{false};
  std::chrono::steady_clock::time_point nextTick{};
  std::chrono::steady_clock::time_point frameStart{};
  sdl::Controls controls;
  // The size the window has when it is not full screen, in window points (remembered between launches).
  glm::ivec2 windowed{0};
  // Leaving full screen, the window is given back its windowed size; size events until then
  // (with no window manager, SDL reports the full screen's size for the old window) are not the
  // player's and are not remembered.
  Uint64 settleUntil = 0;

  glm::vec2 FingerToWindow(float nx, float ny) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {nx * static_cast<float>(w), ny * static_cast<float>(h)};
  }
  void UpdatePause() {
    const bool now = !focused || minimised || background;
    if (now == paused) return;
    paused = now;
    if (paused) {
      // Nothing stays held while the player is away.
      Input::Reset();
      owner = Owner::None;
    }
    log::Info("window {}", paused ? "paused" : "resumed");
    if (onPause) onPause(paused);
  }
};

}  // namespace eng
