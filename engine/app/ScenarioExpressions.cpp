// Scenario expressions: object properties, path steps and roots ("GameMnger.OBJ_Ball.position.y",
// "time.scale", ...); EvaluateExpression and SetExpression.
#include "engine/app/Scenario.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "engine/app/Frame.h"
#include "engine/core/Layer.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Application.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Focus.h"

#include "engine/app/ScenarioWords.h"

namespace eng {

using namespace scenario;

namespace scenario {

// Gives the object behind a value: the one referred to, or the owner of a component. Null for an
// empty reference and for values that are neither, so callers must test it.
Object* ObjectOf(const Value& v) {
  if (auto* o = std::get_if<ObjectRef>(&v)) return o->Get();
  if (auto* c = std::get_if<ComponentValue>(&v))
    if (Component* comp = c->Get()) return &comp->GetObject();
  return nullptr;
}

}  // namespace scenario

namespace {

// Resolves a name on an object in a fixed order: built-in properties, then a field of its
// components, the first one that has it, then a component's type name. A field called "name" is
// hidden by the built-in one here; PATH:TYPE reaches it, since Step looks at a component's own
// fields first.
std::optional<Value> ObjectProperty(Object& o, const std::string& name, int index, std::string& error) {
  if (name == "active" || name == "activeSelf") return Value{o.ActiveSelf()};
  if (name == "activeInHierarchy") return Value{o.ActiveInHierarchy()};
  if (name == "position") return Value{o.Position()};
  if (name == "localPosition") return Value{o.LocalPosition()};
  if (name == "rotation" || name == "eulerAngles") return Value{o.EulerAngles()};
  if (name == "localRotation" || name == "localEulerAngles") return Value{o.LocalEulerAngles()};
  if (name == "localScale") return Value{o.LocalScale()};
  if (name == "lossyScale") return Value{o.LossyScale()};
  if (name == "childCount") return Value{o.ChildCount()};
  if (name == "layer") return Value{o.LayerName()};
  if (name == "name") return Value{o.Name()};
  if (name == "path") return Value{o.Path()};
  if (name == "child") {
    // A negative index, as a plain "child" has, is refused too; with 3 children, child[0] to
    // child[2] are valid.
    if (index < 0 || index >= o.ChildCount()) {
      error = fmt::format("'{}' has no child [{}]", o.Path(), index);
      return std::nullopt;
    }
    return Value{ObjectRef(o.Child(index))};
  }
  for (const auto& c : o.Components())
    if (const FieldInfo* f = c->Type().FindField(name)) return f->get(*c, index);
  for (const auto& c : o.Components())
    if (c->Type().name == name) return Value{ComponentValue{c.get(), o.Id()}};
  error = fmt::format("object '{}' has no property, field or component '{}'", o.Path(), name);
  return std::nullopt;
}

// Takes the value so far one path segment further. With an object Ball, "Ball.position.y" needs
// two calls: the first gives the position vector, the second its y as a number.
std::optional<Value> Step(const Value& cur, const std::string& seg, std::string& error) {
  std::string name;
  int index;
  if (!SplitIndex(seg, name, index)) {
    error = "malformed index in '" + seg + "'";
    return std::nullopt;
  }
  std::vector<float> vec;
  if (AsVector(cur, vec)) {
    static const std::string xyzw = "xyzw", rgba = "rgba";
    if (name.size() == 1) {
      // The letter's place in xyzw or rgba is the element: y and g both give 1. w and a give 3,
      // which the size test refuses for a vector of three.
      size_t k = xyzw.find(name[0]);
      if (k == std::string::npos) k = rgba.find(name[0]);
      if (k != std::string::npos && k < vec.size()) return Value{vec[k]};
    }
    error = "a vector offers x, y, z (w), not '" + name + "'";
    return std::nullopt;
  }
  if (auto* cv = std::get_if<ComponentValue>(&cur)) {
    Component* c = cv->Get();
    if (!c) {
      error = "the reference before '" + seg + "' is empty";
      return std::nullopt;
    }
    if (name == "enabled") return Value{c->Enabled()};
    // The component's own fields come before its object's properties, so TYPE.position reads the
    // owner's position only when the type has no field of that name.
    if (const FieldInfo* f = c->Type().FindField(name)) {
      if (index >= 0 && !f->isArray) {
        error = f->name + " is not an array";
        return std::nullopt;
      }
      // The length is tested before get runs, so an index past the end becomes an error: with 4
      // elements, [3] is the last.
      if (index >= 0 && index >= f->size(*c)) {
        error = fmt::format("{}[{}] is outside the array (length {})", f->name, index, f->size(*c));
        return std::nullopt;
      }
      if (f->isArray && index < 0) return Value{f->size(*c)};  // an array alone reads as its length
      return f->get(*c, index);
    }
    return ObjectProperty(c->GetObject(), name, index, error);
  }
  if (auto* o = std::get_if<ObjectRef>(&cur)) {
    Object* obj = o->Get();
    if (!obj) {
      error = "the reference before '" + seg + "' is empty";
      return std::nullopt;
    }
    return ObjectProperty(*obj, name, index, error);
  }
  error = "'" + ToString(cur) + "' has no '" + seg + "'";
  return std::nullopt;
}

// Resolves the first segment: PATH:TYPE, then a type name, then an object path. A registered type
// name wins over an object with the same name, and then exactly one such component must be in the
// scene; with none or several this fails and the object is not tried.
std::optional<Value> Target(const std::string& seg, std::string& error) {
  Scene* scene = Scene::Current();
  if (!scene) {
    error = "no scene is loaded";
    return std::nullopt;
  }
  const size_t colon = seg.find(':');
  if (colon != std::string::npos) {
    const std::string path = seg.substr(0, colon), typeName = seg.substr(colon + 1);
    Object* o = scene->Find(path);
    if (!o) {
      error = "no object at path '" + path + "'";
      return std::nullopt;
    }
    const TypeInfo* type = TypeRegistry::Find(typeName);
    Component* c = type ? o->GetComponent(*type) : nullptr;
    if (!c) {
      error = "object '" + path + "' has no component " + typeName;
      return std::nullopt;
    }
    return Value{ComponentValue{c, o->Id()}};
  }
  if (const TypeInfo* type = TypeRegistry::Find(seg)) {
    auto all = scene->FindAll(*type);
    if (all.size() == 1) return Value{ComponentValue{all[0], all[0]->GetObject().Id()}};
    error = all.empty() ? "no " + seg + " in scene " + scene->Name()
                        : fmt::format("{} {} components in the scene; name one as PATH:{}", all.size(), seg, seg);
    return std::nullopt;
  }
  if (Object* o = scene->Find(seg)) return Value{ObjectRef(o)};
  error = "'" + seg + "' is neither a component type nor an object";
  return std::nullopt;
}

// Puts back the dots that SplitPath took out, so a key may hold dots itself: the parts of
// "pref.a.b" from 1 give "a.b".
std::string Rest(const std::vector<std::string>& parts, size_t from) {
  std::string s;
  for (size_t i = from; i < parts.size(); ++i) s += (i > from ? "." : "") + parts[i];
  return s;
}

}  // namespace

// Tries the built-in roots, then the host's extra roots, then the scene through Target and Step.
// An expression of one segment goes straight to the scene.
std::optional<Value> EvaluateExpression(const std::string& expr, const ScenarioHost& host, std::string& error) {
  const auto parts = SplitPath(expr);
  const std::string& root = parts[0];
  if (parts.size() >= 2) {
    const std::string& a = parts[1];
    if (root == "time") {
      if (a == "scale") return Value{Time::TimeScale()};
      if (a == "game") return Value{static_cast<float>(Time::GameTime())};
      if (a == "frame") return Value{static_cast<int>(Time::FrameCount())};
      if (a == "delta") return Value{Time::DeltaTime()};
      if (a == "targetFrameRate") return Value{Time::TargetFrameRate()};
    } else if (root == "scene") {
      // With no scene this reads as "none", and objects as 0, instead of an error, so an until can
      // wait across a scene change.
      if (a == "name") return Value{Scene::Current() ? Scene::Current()->Name() : std::string("none")};
      if (a == "objects") return Value{Scene::Current() ? Scene::Current()->ObjectCount() : 0};
    } else if (root == "screen") {
      if (a == "width") return Value{Screen::Width()};
      if (a == "height") return Value{Screen::Height()};
      if (a == "fullScreen") return Value{Screen::FullScreen()};
    } else if (root == "render") {
      if (a == "width") return Value{Screen::RenderWidth()};
      if (a == "height") return Value{Screen::RenderHeight()};
    } else if (root == "app") {
      if (a == "quit") return Value{Application::QuitRequested()};
      if (a == "link") return Value{Application::LastLink()};
      if (a == "language") return Value{Application::SystemLanguage()};
    } else if (root == "ui") {
      if (a == "focus") {
        const Button* b = UiFocus::Focused();
        return Value{b ? b->GetObject().Path() : std::string("none")};
      }
    } else if (root == "pref") {
      if (host.readSaved) return Value{host.readSaved(Rest(parts, 1))};
    } else if (root == "prefraw") {
      Prefs* p = host.prefs ? host.prefs() : nullptr;
      const std::string key = Rest(parts, 1);
      // An int is tried before a string. A key that has neither reads as an empty value, so a
      // missing key does not stop the run.
      if (p) {
        if (auto i = p->GetInt(key)) return Value{*i};
        if (auto s = p->GetString(key)) return Value{*s};
        return Value{std::monostate{}};
      }
    } else if (root == "outside") {
      return outside::Read(Rest(parts, 1), error);
    } else if (root == "routines") {
      return Value{Routines::Count(Rest(parts, 1))};
    } else if (root == "invokes") {
      return Value{Invoke::Pending(Rest(parts, 1))};
    } else if (root == "count") {
      const TypeInfo* t = TypeRegistry::Find(a);
      if (!t) {
        error = "unknown component type '" + a + "'";
        return std::nullopt;
      }
      // Unlike a bare type name, a count does not need exactly one component: none, or no scene,
      // reads as 0. That lets an until wait for a component that does not exist yet.
      return Value{Scene::Current() ? static_cast<int>(Scene::Current()->FindAll(*t).size()) : 0};
    }
    // Asked after the built-in values, so a host can add names but can't replace a value returned
    // above.
    if (host.extraRoot)
      if (auto v = host.extraRoot(expr)) return v;
    // These roots end here so that a misspelt "time.scal" is reported as such and not as a missing
    // object called "time".
    if (root == "time" || root == "scene" || root == "screen" || root == "render" || root == "app" || root == "ui") {
      error = "unknown " + root + " value '" + a + "'";
      return std::nullopt;
    }
  }
  auto cur = Target(root, error);
  for (size_t i = 1; cur && i < parts.size(); ++i) cur = Step(*cur, parts[i], error);
  return cur;
}

// Special roots are written directly. For the rest, the expression is split into a parent, which
// is evaluated, and a last name, which is set on it.
bool SetExpression(const std::string& expr, const std::string& text, const ScenarioHost& host, std::string& error) {
  const auto parts = SplitPath(expr);
  const Value value = ParseLiteral(text);
  if (parts.size() == 2 && parts[0] == "time" && parts[1] == "scale") {
    double d;
    // Written as "not in range" so that NaN, for which both comparisons are false, is refused too.
    // The comma sets error first and then returns false.
    if (!detail::ToNumber(value, d) || !(d >= 0 && d <= 100)) return error = "time.scale takes a number 0..100", false;
    Time::SetTimeScale(static_cast<float>(d));
    return true;
  }
  if (parts.size() >= 2 && parts[0] == "pref") {
    double d;
    // ToNumber stands first because d has no value until it succeeds. 3.5 fails the floor test and
    // 3000000000 the range test, so the cast to int below can't overflow.
    if (!detail::ToNumber(value, d) || !host.writeSaved || !(d >= INT32_MIN && d <= INT32_MAX) || d != std::floor(d))
      return error = "pref.KEY takes a whole number " + std::to_string(INT32_MIN) + ".." + std::to_string(INT32_MAX), false;
    host.writeSaved(Rest(parts, 1), static_cast<int>(d));
    return true;
  }
  if (parts.size() >= 2 && parts[0] == "prefraw") {
    Prefs* p = host.prefs ? host.prefs() : nullptr;
    if (!p) return error = "no preference store", false;
    const std::string key = Rest(parts, 1);
    // The literal's type picks the action: an int is stored as an int, an empty value deletes the
    // key, and the rest is stored as the text given, not as the parsed value.
    if (auto* i = std::get_if<int>(&value)) p->SetInt(key, *i);
    else if (std::holds_alternative<std::monostate>(value)) p->DeleteKey(key);
    else p->SetString(key, text);
    p->Flush();
    return true;
  }
  if (parts.size() >= 2 && parts[0] == "outside") return outside::Write(Rest(parts, 1), text, error);
  if (host.setExtraRoot && host.setExtraRoot(expr, text)) return true;
  if (parts.size() < 2) return error = "'" + expr + "' names nothing that can be set", false;

  // "Ball.position.y" gives the parent "Ball.position" and leaves "y" as the name to set.
  const std::string parentExpr = Rest(std::vector<std::string>(parts.begin(), parts.end() - 1), 0);
  auto parent = EvaluateExpression(parentExpr, host, error);
  if (!parent) return false;
  std::string name;
  int index;
  if (!SplitIndex(parts.back(), name, index)) return error = "malformed index in '" + parts.back() + "'", false;

  std::vector<float> vec;
  if (AsVector(*parent, vec)) {  // x, y, z of a vector: change it and write the whole vector back
    static const std::string xyzw = "xyzw";
    double d;
    const size_t k = name.size() == 1 ? xyzw.find(name[0]) : std::string::npos;
    if (k == std::string::npos || k >= vec.size() || !detail::ToNumber(value, d) || !FitsFloat(d))
      return error = "cannot set '" + name + "' of a vector to " + text, false;
    // vec is only a copy, so the change goes back by setting the parent: y = 5 on (1, 2, 3) makes
    // the text "(1, 5, 3)" and calls this again for "Ball.position". Each such call has one
    // segment fewer, so the recursion ends.
    vec[k] = static_cast<float>(d);
    std::string v = "(";
    for (size_t i = 0; i < vec.size(); ++i) v += fmt::format("{}{}", i ? ", " : "", vec[i]);
    return SetExpression(parentExpr, v + ")", host, error);
  }
  // For a component this is its owner, so a name the component lacks can still be set on the
  // object further down.
  Object* obj = ObjectOf(*parent);
  if (auto* cv = std::get_if<ComponentValue>(&*parent)) {
    Component* c = cv->Get();
    if (!c) return error = "the reference '" + parentExpr + "' is empty", false;
    if (name == "enabled") {
      // Only "true" and "1" enable; other text disables without an error.
      c->SetEnabled(ToString(value) == "true" || ToString(value) == "1");
      return true;
    }
    if (const FieldInfo* f = c->Type().FindField(name)) {
      if (!f->set(*c, index, value)) return error = "cannot set " + f->name + " to " + text, false;
      return true;
    }
  }
  if (!obj) return error = "'" + parentExpr + "' is not an object or component", false;
  auto vec3 = [&](glm::vec3& out) {
    const auto* v = std::get_if<glm::vec3>(&value);
    if (v) out = *v;
    return v != nullptr;
  };
  glm::vec3 v3;
  if (name == "active") {
    obj->SetActive(ToString(value) == "true" || ToString(value) == "1");
    return true;
  }
  if (name == "layer") {
    const auto id = Layers::Find(text);
    if (!id) return error = "unknown layer '" + text + "' (declared: " + Layers::List() + ")", false;
    obj->SetLayer(*id);
    return true;
  }
  if (name == "position" || name == "localPosition" || name == "localScale" || name == "rotation" ||
      name == "localRotation") {
    // Checked once for all five names, so no setter below is given a v3 that was not filled in.
    if (!vec3(v3)) return error = name + " takes a vector \"(x, y, z)\"", false;
    if (name == "position") obj->SetPosition(v3);
    else if (name == "localPosition") obj->SetLocalPosition(v3);
    else if (name == "localScale") obj->SetLocalScale(v3);
    else if (name == "rotation") obj->SetEulerAngles(v3);
    else obj->SetLocalEulerAngles(v3);
    return true;
  }
  // Same search as in ObjectProperty: the first component with the field takes the value, and if
  // it refuses, later components are not tried.
  for (const auto& c : obj->Components())
    if (const FieldInfo* f = c->Type().FindField(name)) {
      if (!f->set(*c, index, value)) return error = "cannot set " + f->name + " to " + text, false;
      return true;
    }
  return error = "object '" + obj->Path() + "' has nothing named '" + name + "' to set", false;
}

}  // namespace eng
