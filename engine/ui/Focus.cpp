#include "engine/ui/Focus.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiLayout.h"

namespace eng {

namespace {

struct FocusState {
  Ref<Button> focused;
  bool shown = false;
  long frame = 0;         // Update calls so far
  long focusedSince = 0;  // the frame the current focus was given
  bool tapping = false;   // the tap button is held as a tap on the play field
  glm::vec2 tapAt{0.0f};
};
FocusState gFocus;

struct Candidate {
  Button* button = nullptr;
  UiRect rect;  // screen pixels
  glm::vec2 centre{0.0f};
};

// Controls that can take the focus now, in draw order: the tap targets that are interactable
// controls with an area, not covered at their centre by anything drawn later.
std::vector<Candidate> Candidates(const Scene& scene) {
  const std::vector<ui::Target> targets = ui::CollectTargets(scene);
  std::vector<Candidate> out;
  for (const ui::Target& t : targets) {
    Button* b = t.button;
    if (!b || !b->interactable) continue;
    const UiRect r = t.frame.ScreenBounds();
    if (r.w <= 0.0f || r.h <= 0.0f) continue;
    const glm::vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    // The topmost target at the centre comes later in draw order when something covers it.
    const ui::Target* top = ui::TopmostAt(targets, centre);
    if (top && top > &t) continue;
    out.push_back({b, r, centre});
  }
  return out;
}

const Candidate* Find(const std::vector<Candidate>& cs, const Button* b) {
  for (const Candidate& c : cs)
    if (c.button == b) return &c;
  return nullptr;
}

// The control a menu's focus starts on: its largest (the main action of a menu is its biggest
// control), the upper one of equals.
const Candidate* Default(const std::vector<Candidate>& cs) {
  const Candidate* best = nullptr;
  for (const Candidate& c : cs)
    if (!best || c.rect.w * c.rect.h > best->rect.w * best->rect.h + 0.5f ||
        (std::abs(c.rect.w * c.rect.h - best->rect.w * best->rect.h) <= 0.5f && c.centre.y > best->centre.y))
      best = &c;
  return best;
}

// The nearest control in a direction: ahead of the current one, weighing sideways offset twice.
const Candidate* Step(const std::vector<Candidate>& cs, const Candidate& from, glm::ivec2 dir) {
  const glm::vec2 d = glm::normalize(glm::vec2(dir));
  const Candidate* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (const Candidate& c : cs) {
    if (c.button == from.button) continue;
    const glm::vec2 v = c.centre - from.centre;
    const float ahead = glm::dot(v, d);
    if (ahead < 1.0f) continue;
    const float side = std::abs(v.x * d.y - v.y * d.x);
    const float score = ahead + 2.0f * side;
    if (score < bestScore) bestScore = score, best = &c;
  }
  return best;
}

void FocusOn(const Candidate* c) {
  Button* now = c ? c->button : nullptr;
  if (now == gFocus.focused.Get()) return;
  gFocus.focused = now ? Ref<Button>(now) : Ref<Button>();
  gFocus.focusedSince = gFocus.frame;
}

}  // namespace

void UiFocus::Update(Scene& scene) {
  ++gFocus.frame;
  // A held tap button that became a play-field tap ends as one.
  if (gFocus.tapping && Input::ConfirmUp()) {
    Input::FeedPointerUp(gFocus.tapAt);
    gFocus.tapping = false;
  }
  if (Input::PointerDown()) gFocus.shown = false;  // touch and mouse need no focus mark

  const bool confirm = Input::ConfirmDown();
  const glm::ivec2 dir = Input::NavigateDown();
  if (!confirm && dir == glm::ivec2(0) && !gFocus.shown) return;  // the common frame

  const std::vector<Candidate> cs = Candidates(scene);
  if (cs.empty()) {
    FocusOn(nullptr);
    if (confirm && !Input::PointerHeld()) {
      // Nothing to press: the tap button taps the middle of the play field.
      gFocus.tapAt = {Screen::RenderWidth() * 0.5f, Screen::RenderHeight() * 0.5f};
      Input::FeedPointerDown(gFocus.tapAt);
      gFocus.tapping = true;
    }
    return;
  }

  const Candidate* current = gFocus.shown ? Find(cs, gFocus.focused.Get()) : nullptr;
  const bool wasShown = gFocus.shown;
  gFocus.shown = true;
  if (!current) {
    // A menu opened, the focused control went away, or the keys were just picked up.
    FocusOn(Default(cs));
    return;
  }
  if (dir != glm::ivec2(0)) {
    if (const Candidate* next = Step(cs, *current, dir)) FocusOn(next);
    return;
  }
  if (confirm && wasShown && gFocus.focusedSince < gFocus.frame) {
    // Last: the operation may switch menus, destroy objects or load a scene.
    current->button->Press();
  }
}

Button* UiFocus::Focused() { return gFocus.shown ? gFocus.focused.Get() : nullptr; }

std::optional<UiRect> UiFocus::FocusedRect() {
  Button* b = Focused();
  if (!b) return std::nullopt;
  ui::Frame frame;
  if (!ui::FrameOf(b->GetObject(), frame)) return std::nullopt;
  return frame.ScreenBounds();
}

void UiFocus::Reset() { gFocus = {}; }

}  // namespace eng
