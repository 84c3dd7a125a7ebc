// Entry points that need no GL: registration, screen size, taps, rectangles, wiring checks.
#include "engine/ui/Ui.h"

#include "engine/core/Asset.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutBox.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"

namespace eng {

// Registers the UI types and the sprite loader, then resolves taps, screen rectangles and button
// checks without drawing. Update lists the tappable objects, finds the topmost one under the
// pointer and carries a press from down to release in gTap, which TapTaken and ResetInput share.
// TapTaken therefore speaks for the latest Update, and must be read after it. The loader is added
// only when none is present, so a repeated call leaves it in place.
void RegisterUiComponents() {
  RegisterType<Canvas>();
  RegisterType<LayoutBox>();
  RegisterType<Text>();
  RegisterType<Image>();
  RegisterType<ProgressBar>();
  RegisterType<Button>();
  RegisterType<Overlay>();
  if (!Assets::HasLoader(typeid(Sprite)))
    Assets::Register<Sprite>("sprite", [](const std::string& path, std::string& error) { return Sprite::Load(path, error); });
}

void Ui::SetScreenSize(int width, int height) { Canvas::SetScreenSize(width, height); }

// --- Taps ---

namespace ui {

std::vector<Target> CollectTargets(const Scene& scene) {
  std::vector<Target> targets;
  Walk(scene, [&](Object& obj, const Frame& frame) {
    Button* button = nullptr;
    bool blocks = false, hides = false;
    for (const auto& c : obj.Components()) {
      if (!c->Enabled()) continue;
      if (auto* b = dynamic_cast<Button*>(c.get())) {
        button = b;
        // The first enabled button settles the object: it hides the tap from the play field
        // whatever an Overlay beside it says.
        break;
      }
      if (auto* o = dynamic_cast<Overlay*>(c.get())) {
        blocks = true;
        hides = hides || o->blocksPlayField;
      }
    }
    if (button || blocks) targets.push_back({button, frame, button != nullptr || hides});
  });
  return targets;
}

const Target* TopmostAt(const std::vector<Target>& targets, glm::vec2 px) {
  // Searched from the back, since Walk visits later siblings and children last. Testing in the
  // target's own frame lets a rotated box be hit by its real shape, not its screen bounds.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    glm::vec2 local;
    if (it->frame.FromScreen(px, local) && it->frame.rect.Contains(local)) return &*it;
  }
  return nullptr;
}

}  // namespace ui

namespace {

struct TapState {
  Ref<Button> pressed;  // the button the pointer went down on, until it comes up
  bool taken = false;
};
TapState gTap;

}  // namespace

void Ui::Update(Scene& scene) {
  gTap.taken = false;
  const bool down = Input::PointerDownAny();
  Button* pressed = gTap.pressed.Get();
  if (!down && !pressed) return;  // the common frame: nothing to resolve, no walk

  const std::vector<ui::Target> targets = ui::CollectTargets(scene);
  const ui::Target* top = ui::TopmostAt(targets, Input::PointerPosition());

  if (down) {
    // A new press replaces one still pending, which is dropped without running its operation.
    if (pressed) pressed->pressed_ = false;
    pressed = nullptr;
    gTap.pressed = {};
    if (top) {
      gTap.taken = true;
      if (top->hidesTap) Input::TakePointer();  // the play field beneath never sees this tap
      // A button that is not interactable still takes the tap, so nothing beneath it reacts, but
      // no press begins.
      if (top->button && top->button->interactable) {
        pressed = top->button;
        gTap.pressed = Ref<Button>(pressed);
      }
    }
  }
  if (!pressed) return;

  // Sliding off clears the pressed look but keeps the button remembered, so sliding back restores
  // it and only a release over it counts.
  const bool over = top && top->button == pressed && pressed->interactable;
  // A pointer that is no longer held ends the press even without a release event, and then nothing
  // is run. Down and up within one frame pass through here in the same Update.
  if (Input::PointerUp() || !Input::PointerHeld()) {
    pressed->pressed_ = false;
    gTap.pressed = {};
    // Last: the operation may switch menus, destroy objects or load a scene.
    if (Input::PointerUp() && over) pressed->Press();
    return;
  }
  pressed->pressed_ = over;
}

bool Ui::TapTaken() { return gTap.taken; }

void Ui::ResetInput() {
  if (Button* b = gTap.pressed.Get()) b->pressed_ = false;
  gTap = {};
}

// --- Rectangles and checks ---

std::optional<UiRect> Ui::ScreenRect(const Object& object) {
  ui::Frame frame;
  if (!ui::FrameOf(object, frame)) return std::nullopt;
  return frame.ScreenBounds();
}

namespace {
// Unlike Walk, this also reaches inactive objects, templates and objects outside a canvas.
void CheckButtons(Object& obj, std::vector<std::string>& errors) {
  for (const auto& c : obj.Components()) {
    if (auto* b = dynamic_cast<Button*>(c.get())) {
      std::string error;
      if (!b->Wire(&error)) errors.push_back(error);
    }
  }
  for (Object* child : obj.Children()) CheckButtons(*child, errors);
}
}  // namespace

bool Ui::CheckScene(Scene& scene, std::vector<std::string>& errors) {
  // Errors already in the list are kept and do not count against this scene.
  const size_t before = errors.size();
  for (Object* root : scene.Roots()) CheckButtons(*root, errors);
  return errors.size() == before;
}

void Ui::RunOnGUI(Scene& scene) {
  scene.ForEachLive([](Component& c) { c.OnGUI(); });
}

}  // namespace eng
