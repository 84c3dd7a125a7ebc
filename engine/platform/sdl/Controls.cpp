/*
 * Turns SDL keyboard and game pad events into menu input: confirm, back and navigate. Handle takes
 * one event at a time and returns true when it has consumed it; device events go on to AddPad and
 * RemovePad, left-stick motion to Stick. Open pads and stick directions are both keyed by SDL's
 * joystick instance id, so two pads do not disturb each other's stick state.
 */
#include "engine/platform/sdl/Controls.h"

#include "engine/input/Input.h"
#include "engine/platform/Log.h"

namespace eng::sdl {

namespace {
// A stick counts as pushed past half way and as let go under a third: no chatter at the edge.
constexpr int kStickPush = 16384;
constexpr int kStickRelease = 10923;
}  // namespace

void Controls::Open() {
  if (open_) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log::Info("controls: no game pad support: {}", SDL_GetError());
    return;
  }
  open_ = true;
  // Pads plugged in before the start arrive as device-added events too; nothing to open here.
}

void Controls::Close() {
  // Pads are closed while the subsystem is still up. SDL counts each init and quit, so the quit
  // below runs only if Open succeeded.
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  pads_.clear();
  sticks_.clear();
  if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  open_ = false;
}

void Controls::AddPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    log::Info("controls: a game pad could not be opened: {}", SDL_GetError());
    return;
  }
  // The added event carries a device index, which can shift as pads come and go; later events
  // carry the instance id, so that is the key.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  if (pads_.count(id)) {
    SDL_GameControllerClose(pad);  // the same pad reported twice
    return;
  }
  pads_[id] = pad;
  const char* name = SDL_GameControllerName(pad);
  log::Info("controls: game pad connected: {}", name ? name : "unnamed");
}

void Controls::RemovePad(SDL_JoystickID id) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second);
  pads_.erase(it);
  sticks_.erase(id);
  log::Info("controls: game pad disconnected");
}

// Between the two thresholds the old direction stays. A push to 20000 sends one navigate, easing
// back to 12000 changes nothing, 10000 lets go, and only then can the same direction send again. A
// swing straight to the other side sends the new direction at once.
void Controls::Stick(SDL_JoystickID id, int axis, int value) {
  StickState& st = sticks_[id];
  int& dir = axis == SDL_CONTROLLER_AXIS_LEFTX ? st.x : st.y;
  int now = dir;
  if (value >= kStickPush) now = 1;
  else if (value <= -kStickPush) now = -1;
  else if (value > -kStickRelease && value < kStickRelease) now = 0;
  if (now != dir && now != 0) {
    // The pad's y axis points down; menus count up as positive.
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) Input::FeedNavigate({now, 0});
    else Input::FeedNavigate({0, -now});
  }
  dir = now;
}

bool Controls::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      switch (e.key.keysym.sym) {
        case SDLK_SPACE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          Input::FeedConfirm(down);
          return true;
        case SDLK_BACKSPACE:
          // Key repeats are dropped here, so holding the key goes back once; the arrows below let
          // repeats through, so a held arrow keeps moving.
          if (down && !e.key.repeat) Input::FeedBackKey();
          return true;
        case SDLK_UP:
          if (down) Input::FeedNavigate({0, 1});
          return true;
        case SDLK_DOWN:
          if (down) Input::FeedNavigate({0, -1});
          return true;
        case SDLK_LEFT:
          if (down) Input::FeedNavigate({-1, 0});
          return true;
        case SDLK_RIGHT:
          if (down) Input::FeedNavigate({1, 0});
          return true;
        default:
          return false;
      }
    }
    case SDL_CONTROLLERDEVICEADDED:
      AddPad(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      RemovePad(e.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: Input::FeedConfirm(down); break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
          if (down) Input::FeedBackKey();
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: if (down) Input::FeedNavigate({0, 1}); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: if (down) Input::FeedNavigate({0, -1}); break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: if (down) Input::FeedNavigate({-1, 0}); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: if (down) Input::FeedNavigate({1, 0}); break;
        default: break;
      }
      // Buttons with no mapping count as handled too, unlike unmapped keys, which return false.
      return true;
    }
    case SDL_CONTROLLERAXISMOTION:
      // Other axes, such as the right stick and the triggers, are consumed without effect.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        Stick(e.caxis.which, e.caxis.axis, e.caxis.value);
      return true;
    default:
      return false;
  }
}

}  // namespace eng::sdl
