/*
 * Keeps one shared input state that the Feed calls write and the queries read. Presses and
 * releases are latched as edges that last until BeginFrame clears them, so events fed before it in
 * a frame are lost. Position and the held flags carry over between frames.
 */
#include "engine/input/Input.h"

namespace eng {
namespace {
struct State {
  bool down = false, up = false, held = false, back = false, taken = false;
  glm::vec2 position{0.0f};
  bool confirmDown = false, confirmUp = false, confirmHeld = false;
  glm::ivec2 navigate{0};
};
State& S() {
  static State s;
  return s;
}
}  // namespace

bool Input::PointerDown() { return S().down && !S().taken; }
bool Input::PointerDownAny() { return S().down; }
bool Input::PointerUp() { return S().up; }
bool Input::PointerHeld() { return S().held; }
glm::vec2 Input::PointerPosition() { return S().position; }
bool Input::BackKeyDown() { return S().back; }
bool Input::TakeBackKey() {
  const bool back = S().back;
  S().back = false;
  return back;
}
bool Input::ConfirmDown() { return S().confirmDown; }
bool Input::ConfirmUp() { return S().confirmUp; }
glm::ivec2 Input::NavigateDown() { return S().navigate; }

void Input::BeginFrame() {
  S().down = false;
  S().up = false;
  S().back = false;
  S().confirmDown = false;
  S().confirmUp = false;
  S().navigate = glm::ivec2(0);
  S().taken = false;
}
void Input::FeedPointerDown(glm::vec2 position) {
  S().position = position;
  // A repeated down while held moves the position but makes no new edge. Down and up within one
  // frame leave both edges set and held false, so a quick tap still registers.
  if (!S().held) S().down = true;
  S().held = true;
}
void Input::FeedPointerUp(glm::vec2 position) {
  S().position = position;
  // An up with no press on record, as after Reset, gives no edge.
  if (S().held) S().up = true;
  S().held = false;
}
void Input::FeedPointerMove(glm::vec2 position) { S().position = position; }
void Input::FeedBackKey() { S().back = true; }
void Input::FeedConfirm(bool down) {
  // Held keys repeat and several keys share the role: only the first down and last up count.
  if (down && !S().confirmHeld) S().confirmDown = true;
  if (!down && S().confirmHeld) S().confirmUp = true;
  S().confirmHeld = down;
}
// The last direction fed in a frame wins; (3, -2) is stored as (1, -1).
void Input::FeedNavigate(glm::ivec2 direction) { S().navigate = glm::clamp(direction, glm::ivec2(-1), glm::ivec2(1)); }
void Input::TakePointer() { S().taken = true; }
// Drops holds without raising an up edge.
void Input::Reset() { S() = State{}; }

}  // namespace eng
