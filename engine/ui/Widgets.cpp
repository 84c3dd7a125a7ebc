// The widgets' reflection tables and their small rules (clamps, button wiring).
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/platform/Log.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"

namespace eng {

// --- Text ---

ENG_DEFINE_COMPONENT(Text, "Text")

void Text::Reflect(TypeBuilder<Text>& b) {
  b.Field("text", &Text::text);
  b.Field("fontSize", &Text::fontSize);
  b.Field("color", &Text::color);
  b.Field("alignment", &Text::alignment);
  b.Field("bold", &Text::bold);
  b.Field("wrap", &Text::wrap);
}

// --- Image ---

ENG_DEFINE_COMPONENT(Image, "Image")

void Image::Reflect(TypeBuilder<Image>& b) {
  b.Field("color", &Image::color);
  b.Field("texture", &Image::texture);
  b.Field("fillMethod", &Image::fillMethod);
  b.Field("fillOrigin", &Image::fillOrigin);
  b.Field("clockwise", &Image::clockwise);
  b.Property<float>(
      "fill", [](const Image& i) { return i.Fill(); }, [](Image& i, const float& v) { i.SetFill(v); });
}

void Image::SetFill(float amount) {
  // NaN would poison the geometry; treat it as empty.
  fill_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

// --- ProgressBar ---

ENG_DEFINE_COMPONENT(ProgressBar, "ProgressBar")

void ProgressBar::Reflect(TypeBuilder<ProgressBar>& b) {
  b.Field("backgroundColor", &ProgressBar::backgroundColor);
  b.Field("fillColor", &ProgressBar::fillColor);
  b.Field("backgroundTexture", &ProgressBar::backgroundTexture);
  b.Field("fillTexture", &ProgressBar::fillTexture);
  // No setter: the lower end of the range can be read but not set through reflection.
  b.Property<float>("min", [](const ProgressBar& p) { return p.Min(); }, {});
  // max before value, so a scene that gives both sets the range first.
  b.Property<float>(
      "max", [](const ProgressBar& p) { return p.Max(); }, [](ProgressBar& p, const float& v) { p.SetMax(v); });
  b.Property<float>(
      "value", [](const ProgressBar& p) { return p.Value(); },
      [](ProgressBar& p, const float& v) { p.SetValue(v); });
}

// Keeps 0 <= value_ <= max_. The floor at 0 also keeps the clamp below valid, since its upper
// bound must not be under its lower one. Lowering the maximum cuts the value for good: with value
// 80 of 100, `SetMax(50)` leaves 50, and a later `SetMax(100)` still leaves 50.
void ProgressBar::SetMax(float max) {
  max_ = std::isnan(max) ? 0.0f : std::max(max, 0.0f);
  value_ = std::clamp(value_, 0.0f, max_);
}

// Clamps against the current maximum, so a larger maximum must be set before a value that needs
// it.
void ProgressBar::SetValue(float value) { value_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, max_); }

// A zero maximum reads as an empty bar instead of dividing by zero; 30 of 120 gives 0.25.
float ProgressBar::Fraction() const { return max_ > 0.0f ? value_ / max_ : 0.0f; }

// --- Overlay ---

ENG_DEFINE_COMPONENT(Overlay, "Overlay")

void Overlay::Reflect(TypeBuilder<Overlay>& b) { b.Field("blocksPlayField", &Overlay::blocksPlayField); }

// --- Button ---

ENG_DEFINE_COMPONENT(Button, "Button")

namespace {
// The component type a button names; false and a reason when the name is unknown.
bool WantedType(const std::string& component, const TypeInfo*& wanted, std::string& why) {
  // An empty name succeeds with `wanted` left null, which callers take to mean that any component
  // type will do. Only a name the registry does not know is a failure.
  wanted = nullptr;
  if (component.empty()) return true;
  wanted = TypeRegistry::Find(component);
  if (!wanted) why = "unknown component type \"" + component + "\"";
  return wanted != nullptr;
}
std::string NoOperation(const std::string& targetPath, const TypeInfo* wanted, const std::string& operation) {
  return "target " + targetPath + " has no " + (wanted ? wanted->name + " component" : std::string("component")) +
         " with the operation \"" + operation + "\"";
}

// The scene file's button: its target and operation are checked at load, with the file's place,
// so a miswired button never starts.
bool CheckButtonPlan(const std::function<const nlohmann::json*(std::string_view)>& field, LoadContext& ctx,
                     std::string& which, std::string& why) {
  // A field that is absent or not a string reads as empty, so it ends in the same message as one
  // left blank.
  auto text = [&](const char* name) {
    const nlohmann::json* v = field(name);
    return v && v->is_string() ? v->get<std::string>() : std::string();
  };
  const std::string target = text("target"), component = text("component"), operation = text("operation");
  if (target.empty()) {
    which = "target";
    why = "no target object";
    return false;
  }
  if (operation.empty()) {
    which = "operation";
    why = "no operation named";
    return false;
  }
  const TypeInfo* wanted = nullptr;
  if (!WantedType(component, wanted, why)) {
    which = "component";
    return false;
  }
  std::vector<const TypeInfo*> types;
  if (!ctx.ComponentTypesAt(target, types, why)) {
    which = "target";
    return false;
  }
  // Same rule as `Wire`: the type must be or derive from the wanted one, if any, and offer the
  // operation. Keep the two in step, or a scene that loads could fail to wire.
  for (const TypeInfo* t : types)
    if ((!wanted || t->IsA(*wanted)) && t->FindOp(operation)) return true;
  which = "operation";
  why = NoOperation(target, wanted, operation);
  return false;
}
}  // namespace

void Button::Reflect(TypeBuilder<Button>& b) {
  b.Field("target", &Button::target);
  b.Field("component", &Button::component);
  b.Field("operation", &Button::operation);
  b.Field("argNumber", &Button::argNumber);
  b.Field("argText", &Button::argText);
  b.Field("interactable", &Button::interactable);
  b.Field("pressedColor", &Button::pressedColor);
  b.Field("disabledColor", &Button::disabledColor);
  b.Property<bool>("pressed", [](const Button& x) { return x.Pressed(); }, {});
  // As a reflected operation, this lets one button name another's "Click"; that path skips the
  // canvas click sound, which only `Press` plays.
  b.Op("Click", &Button::Click);
  b.Check(CheckButtonPlan);
}

// Multiplied into the colours of the widgets on the button's object when drawn, so white leaves
// them unchanged. Disabled wins over pressed.
glm::vec4 Button::Tint() const {
  if (!interactable) return disabledColor;
  if (pressed_) return pressedColor;
  return glm::vec4(1.0f);
}

// Resolves target, component type, operation and argument once, so `Click` only has to make the
// call. The old wiring is dropped first, so a failure leaves the button unwired, never half
// pointing at an earlier target.
bool Button::Wire(std::string* error) {
  wired_ = false;
  op_ = nullptr;
  targetComponent_ = nullptr;
  targetObject_ = {};
  auto fail = [&](const std::string& why) {
    if (error) *error = "button " + GetObject().Path() + ": " + why;
    return false;
  };

  Object* t = target.Get();
  if (!t) return fail("no target object");
  if (operation.empty()) return fail("no operation named");
  const TypeInfo* wanted = nullptr;
  std::string why;
  if (!WantedType(component, wanted, why)) return fail(why);
  // The first match in component order wins when several components offer the operation.
  for (const auto& c : t->Components()) {
    if (wanted && !c->Type().IsA(*wanted)) continue;
    if (const OpInfo* op = c->Type().FindOp(operation)) {
      op_ = op;
      targetComponent_ = c.get();
      break;
    }
  }
  if (!op_) return fail(NoOperation(t->Path(), wanted, operation));
  // The argument is converted here to the kind the operation takes, and kept: 2.5 becomes 3 for an
  // Int. Changing `argNumber` or `argText` afterwards has no effect until `Wire` runs again.
  switch (op_->arg) {
    case ArgKind::None: arg_ = std::monostate{}; break;
    case ArgKind::Int: arg_ = static_cast<int>(std::lround(argNumber)); break;
    case ArgKind::Float: arg_ = argNumber; break;
    case ArgKind::Text: arg_ = argText; break;
  }
  // `targetComponent_` is a raw pointer; this reference is what lets `Click` notice that the
  // owning object is gone.
  targetObject_ = ObjectRef(t);
  wired_ = true;
  wireFailed_ = false;
  return true;
}

// Tries at most once after a failure, so the error is logged a single time; a later successful
// `Wire` clears the flag.
void Button::Start() {
  if (wired_ || wireFailed_) return;
  std::string error;
  if (!Wire(&error)) {
    wireFailed_ = true;
    log::Error("{}", error);
  }
}

void Button::Press() {
  // The click of the canvas the button sits under comes first, so a sound the operation plays
  // on the same source takes over from it.
  for (const Object* o = &GetObject(); o; o = o->Parent()) {
    // The search starts at the button's own object and ends at the nearest canvas, even if that
    // one has no click sound.
    const Canvas* canvas = o->GetComponent<Canvas>();
    if (!canvas) continue;
    AudioSource* source = canvas->clickSource.Get();
    if (source && canvas->clickClip) {
      source->SetClip(canvas->clickClip);
      source->Play();
    }
    break;
  }
  Click();
}

// A click may arrive before `Start` has run, so wiring is done on demand. A button whose wiring
// already failed stays silent.
void Button::Click() {
  if (!wired_) {
    if (wireFailed_) return;
    Start();
    if (!wired_) return;
  }
  // The target may have been destroyed since it was wired.
  if (!targetObject_.Get()) return;
  op_->call(*targetComponent_, arg_);
}

}  // namespace eng
