// The window's events: quit, pause and resume, the back key, full screen, and the one pointer
// (mouse or finger) fed to the game's input.
#include <SDL.h>

#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/sdl/WindowImpl.h"

namespace eng {

// Drains SDL's queue until it is empty and sorts each event into one of three paths. Window and
// app events set the separate pause reasons, which UpdatePause merges; keys and pad events go to
// Input or the controls; mouse and finger events pass through WindowToRender to the one pointer.
// The owner field ties a press to its release, and a pause clears it.
void Window::PumpEvents() {
  Impl& s = *impl_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        Application::Quit();
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        s.background = true;
        s.UpdatePause();
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        s.background = false;
        s.UpdatePause();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST: s.focused = false; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: s.focused = true; break;
          case SDL_WINDOWEVENT_MINIMIZED: s.minimised = true; break;
#ifdef __EMSCRIPTEN__
          case SDL_WINDOWEVENT_HIDDEN: s.minimised = true; break;  // the page's tab is hidden
#endif
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN: s.minimised = false; break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Leaving full screen at tick 5000 sets settleUntil to 6000: a size arriving at 5999
            // is dropped, one at 6000 is kept.
            if (!FullScreen() && SDL_GetTicks64() >= s.settleUntil) s.windowed = {e.window.data1, e.window.data2};
            break;
          default: break;
        }
        // Runs after every window event, but acts only when the merged result changes: losing
        // focus and then being minimised pauses once, and a restore without focus stays paused.
        s.UpdatePause();
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
          if (!e.key.repeat) Input::FeedBackKey();
        } else if (e.key.keysym.sym == SDLK_F11) {
          if (!e.key.repeat && !s.offscreen) ToggleFullScreen();
        } else {
          s.controls.Handle(e);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || s.owner != Impl::Owner::None) break;
        s.owner = Impl::Owner::Mouse;
        Input::FeedPointerDown(WindowToRender({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
        break;
      case SDL_MOUSEBUTTONUP:
        // A release whose press was forgotten by a pause finds no owner and is dropped, so Input
        // gets no stray up.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || s.owner != Impl::Owner::Mouse) break;
        s.owner = Impl::Owner::None;
        Input::FeedPointerUp(WindowToRender({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
        break;
      case SDL_MOUSEMOTION:
        // Moves pass with no button held too; only a finger that owns the pointer blocks them.
        if (e.motion.which == SDL_TOUCH_MOUSEID || s.owner == Impl::Owner::Finger) break;
        Input::FeedPointerMove(WindowToRender({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
        break;
      case SDL_FINGERDOWN:
        if (s.owner != Impl::Owner::None) break;
        s.owner = Impl::Owner::Finger;
        s.finger = e.tfinger.fingerId;
        // SDL gives finger positions as fractions of the window: 0.5 across a 720-point window is
        // 360.
        Input::FeedPointerDown(WindowToRender(s.FingerToWindow(e.tfinger.x, e.tfinger.y)));
        break;
      case SDL_FINGERMOTION:
        if (s.owner != Impl::Owner::Finger || e.tfinger.fingerId != s.finger) break;
        Input::FeedPointerMove(WindowToRender(s.FingerToWindow(e.tfinger.x, e.tfinger.y)));
        break;
      case SDL_FINGERUP:
        if (s.owner != Impl::Owner::Finger || e.tfinger.fingerId != s.finger) break;
        // Another finger still down does not inherit the pointer; the next press takes it.
        s.owner = Impl::Owner::None;
        Input::FeedPointerUp(WindowToRender(s.FingerToWindow(e.tfinger.x, e.tfinger.y)));
        break;
      default:
        // Key releases land here as well, Escape's and F11's included.
        s.controls.Handle(e);
        break;
    }
  }
}

bool Window::Paused() const { return impl_->paused; }
// Setting the callback does not call it; an empty one is skipped.
void Window::SetPauseCallback(std::function<void(bool)> callback) { impl_->onPause = std::move(callback); }

}  // namespace eng
