#pragma once
// Keyboard and game pads as the game's controls, fed into eng::Input. Space, Enter and a pad's A
// are the tap button; Backspace and a pad's B or Back are the back key (Escape is the window's);
// arrow keys, the d-pad and the left stick walk the menus. Pads are opened as they are plugged in
// and closed as they go, through SDL's game controller API and its controller database.
//
// Private to engine/platform/sdl (it sees SDL types). Main thread only.
#include <map>

#include <SDL.h>

namespace eng::sdl {

class Controls {
 public:
  /// Starts SDL's game controller subsystem and opens the pads already plugged in.
  void Open();
  /// Closes every pad and the subsystem.
  void Close();
  /// Feeds a keyboard or pad event into Input; false when the event is not one of ours.
  bool Handle(const SDL_Event& event);
  /// Pads open now.
  int PadCount() const { return static_cast<int>(pads_.size()); }

 private:
  void AddPad(int deviceIndex);
  void RemovePad(SDL_JoystickID id);
  void Stick(SDL_JoystickID id, int axis, int value);

  bool open_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  // The left stick's last direction per pad, so one push walks one step.
  struct StickState {
    int x = 0, y = 0;
  };
  std::map<SDL_JoystickID, StickState> sticks_;
};

}  // namespace eng::sdl
