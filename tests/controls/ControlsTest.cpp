// Keyboard and pad events as SDL delivers them, through the window's event pump into Input:
// the tap button, the back key, menu directions, and a pad plugged in and out while running.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/Input.h"
#include "engine/platform/sdl/Window.h"

namespace {

// LeakSanitizer checks after SDL has unloaded the GL driver it opened for the window, and then
// blames the driver's allocations on us; keeping its files loaded lets it see them as reachable.
void PinDriversForLeakChecks() {
  for (const char* lib : {"libEGL_mesa.so.0", "libglapi.so.0", "libgbm.so.1",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libudev.so.1"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    PinDriversForLeakChecks();
    eng::WindowOptions o;
    o.offscreen = true;
    o.width = 90;
    o.height = 160;
    window_ = eng::Window::Create(o);
    if (!window_) GTEST_SKIP() << "no off-screen window here";
    Pump();  // drop whatever SDL queued at start-up
  }
  void Pump() {
    eng::Input::BeginFrame();
    window_->PumpEvents();
  }
  static void Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  static void PadButton(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  static void PadAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    SDL_PushEvent(&e);
  }
  std::unique_ptr<eng::Window> window_;
};

TEST_F(Controls, SpaceEnterAndPadAAreTheTapButton) {
  for (SDL_Keycode key : {SDLK_SPACE, SDLK_RETURN, SDLK_KP_ENTER}) {
    Key(key, true);
    Pump();
    EXPECT_TRUE(eng::Input::ConfirmDown()) << SDL_GetKeyName(key);
    Key(key, true);  // a held key repeats: no second press
    Pump();
    EXPECT_FALSE(eng::Input::ConfirmDown());
    Key(key, false);
    Pump();
    EXPECT_TRUE(eng::Input::ConfirmUp());
  }
  PadButton(SDL_CONTROLLER_BUTTON_A, true);
  Pump();
  EXPECT_TRUE(eng::Input::ConfirmDown());
  PadButton(SDL_CONTROLLER_BUTTON_A, false);
  Pump();
  EXPECT_TRUE(eng::Input::ConfirmUp());
  // Neither is a pointer: the UI decides what a tap button press means.
  EXPECT_FALSE(eng::Input::PointerHeld());
}

TEST_F(Controls, EscapeBackspaceAndPadBOrBackAreTheBackKey) {
  for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_BACKSPACE}) {
    Key(key, true);
    Pump();
    EXPECT_TRUE(eng::Input::BackKeyDown()) << SDL_GetKeyName(key);
    Key(key, false);
    Pump();
    EXPECT_FALSE(eng::Input::BackKeyDown());
  }
  for (auto b : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_BACK}) {
    PadButton(b, true);
    Pump();
    EXPECT_TRUE(eng::Input::BackKeyDown()) << int(b);
    PadButton(b, false);
    Pump();
  }
}

TEST_F(Controls, ArrowsDpadAndStickWalkOneStepAPush) {
  const struct {
    SDL_Keycode key;
    SDL_GameControllerButton pad;
    glm::ivec2 dir;
  } cases[] = {{SDLK_UP, SDL_CONTROLLER_BUTTON_DPAD_UP, {0, 1}},
               {SDLK_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, {0, -1}},
               {SDLK_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT, {-1, 0}},
               {SDLK_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {1, 0}}};
  for (const auto& c : cases) {
    Key(c.key, true);
    Pump();
    EXPECT_EQ(eng::Input::NavigateDown(), c.dir) << SDL_GetKeyName(c.key);
    Key(c.key, false);
    Pump();
    EXPECT_EQ(eng::Input::NavigateDown(), glm::ivec2(0));
    PadButton(c.pad, true);
    Pump();
    EXPECT_EQ(eng::Input::NavigateDown(), c.dir) << "d-pad " << int(c.pad);
    PadButton(c.pad, false);
    Pump();
  }
  // The stick: a push past half way is one step (its y points down), holding it is no more,
  // and it must come back near the middle before it steps again.
  PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
  Pump();
  EXPECT_EQ(eng::Input::NavigateDown(), glm::ivec2(0, -1));
  PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 32000);
  Pump();
  EXPECT_EQ(eng::Input::NavigateDown(), glm::ivec2(0));
  PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 14000);  // between the two thresholds: still pushed
  PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
  Pump();
  EXPECT_EQ(eng::Input::NavigateDown(), glm::ivec2(0));
  PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  PadAxis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  Pump();
  EXPECT_EQ(eng::Input::NavigateDown(), glm::ivec2(-1, 0));
}

TEST_F(Controls, APadPluggedInWhileRunningIsOpenedAndClosedAgain) {
  ASSERT_EQ(window_->PadCount(), 0);
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
  Pump();
  EXPECT_EQ(window_->PadCount(), 1);
  SDL_JoystickDetachVirtual(index);
  Pump();
  EXPECT_EQ(window_->PadCount(), 0);
}

// The game opens pads only after its first frame: one plugged in before is opened then, and none
// is opened before.
TEST(ControlsLater, APadPluggedInBeforeOpenControlsIsOpenedByIt) {
  PinDriversForLeakChecks();
  eng::WindowOptions o;
  o.offscreen = true;
  o.width = 90;
  o.height = 160;
  o.controlsLater = true;
  auto window = eng::Window::Create(o);
  if (!window) GTEST_SKIP() << "no off-screen window here";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
  window->PumpEvents();
  EXPECT_EQ(window->PadCount(), 0);
  window->OpenControls();
  window->PumpEvents();
  EXPECT_EQ(window->PadCount(), 1);
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
