#include "engine/input/Input.h"

namespace eng {
namespace {
struct State {
  bool down = false, up = false, held = false, back = false;
  glm::vec2 position{0.0f};
};
State& S() {
  static State s;
  return s;
}
}  // namespace

bool Input::PointerDown() { return S().down; }
bool Input::PointerUp() { return S().up; }
bool Input::PointerHeld() { return S().held; }
glm::vec2 Input::PointerPosition() { return S().position; }
bool Input::BackKeyDown() { return S().back; }
bool Input::TakeBackKey() {
  const bool back = S().back;
  S().back = false;
  return back;
}

void Input::BeginFrame() {
  S().down = false;
  S().up = false;
  S().back = false;
}
void Input::FeedPointerDown(glm::vec2 position) {
  S().position = position;
  if (!S().held) S().down = true;
  S().held = true;
}
void Input::FeedPointerUp(glm::vec2 position) {
  S().position = position;
  if (S().held) S().up = true;
  S().held = false;
}
void Input::FeedPointerMove(glm::vec2 position) { S().position = position; }
void Input::FeedBackKey() { S().back = true; }
void Input::Reset() { S() = State{}; }

}  // namespace eng
