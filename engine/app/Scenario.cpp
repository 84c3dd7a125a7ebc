// The scenario runner (grammar in docs/SCENARIOS.md). Sections, in file order:
//   1. Words and literals     SplitWords, SplitPath, numbers, vectors, literals, Compare
//   2. Expressions            object properties, path steps, roots; EvaluateExpression, SetExpression
//   3. The runner             Load, RunCommand, BeforeFrame and AfterFrame (driven by the main loop)
// Commands run between frames and never inside one; input they script is fed in frame phase 1.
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

namespace eng {

namespace {

constexpr int kFramesPerSecond = kHeadlessFramesPerSecond;
constexpr double kNear = 1e-4;       // tolerance of ~=

// Load refuses an until or expect whose operator is not in this set. Compare leans on that: its
// numeric branch ends in ~= and its text branch in >= without testing the operator.
const std::set<std::string> kOps = {"==", "!=", "<", "<=", ">", ">=", "~="};

// Limits of scenario numbers: longer waits are typing mistakes, and every count must fit the
// int it is kept in.
constexpr double kMaxFrames = 10'000'000;  // 46 hours of frames
// 10,000,000 frames at 60 a second is about 166,667 s. With that ceiling, seconds times
// kFramesPerSecond still fits the int frame counters that wait and until fill.
constexpr double kMaxSeconds = kMaxFrames / kFramesPerSecond;
// A float holds whole numbers up to 16,777,216 exactly, so whole pixel coordinates within this
// limit survive the cast in RunCommand unchanged.
constexpr double kMaxCoordinate = 1'000'000;

// Splits a line into words; cols gets each word's 1-based column (in characters).
// --- 1. Words and literals ---

std::vector<std::string> SplitWords(const std::string& line, std::string& error, std::vector<int>* cols = nullptr) {
  // A blank ends a word only outside quotes and outside parentheses. The line set A.position (1,
  // 2, 3) therefore gives three words: set, A.position and (1, 2, 3).
  std::vector<std::string> words;
  std::string cur;
  // have marks a word that a quote has opened, so "" still counts as a word, with empty text.
  // Testing cur alone would drop it and shift the arguments after it.
  bool inQuotes = false, have = false;
  int parens = 0;  // a vector "(1, 2, 3)" is one word
  int column = 0, start = 1;
  for (char c : line) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and do not advance the column, so a
    // character of several bytes counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    if (!have && cur.empty()) start = column;
    if (inQuotes) {
      // The closing quote does not end the word: a"b c"d reads as the one word ab cd.
      if (c == '"') inQuotes = false;
      else cur += c;
    } else if (c == '"') {
      inQuotes = true;
      have = true;
    } else if (c == '(' || c == ')') {
      // Parentheses inside quotes do not get here and are not counted. One left open joins the
      // rest of the line into the same word; a surplus closing one takes the count below zero,
      // which still lets blanks split.
      parens += c == '(' ? 1 : -1;
      cur += c;
    } else if ((c == ' ' || c == '\t' || c == '\r') && parens <= 0) {
      if (have || !cur.empty()) {
        words.push_back(cur);
        if (cols) cols->push_back(start);
      }
      cur.clear();
      have = false;
    } else {
      cur += c;
    }
  }
  if (inQuotes) error = "a double quote is not closed";
  // The last word has no blank after it to push it, so it is pushed here.
  if (have || !cur.empty()) {
    words.push_back(cur);
    if (cols) cols->push_back(start);
  }
  return words;
}

// Splits "A.B[2].c" at dots that are not inside brackets.
std::vector<std::string> SplitPath(const std::string& expr) {
  std::vector<std::string> parts;
  std::string cur;
  int depth = 0;
  for (char c : expr) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == '.' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last part is pushed even when empty, so the result has at least one element and callers
  // may read parts[0] without a check.
  parts.push_back(cur);
  return parts;
}

// "Name[3]" -> ("Name", 3); "Name" -> ("Name", -1). False on a malformed index.
bool SplitIndex(const std::string& seg, std::string& name, int& index) {
  // -1 stands for "no index" throughout the expression code, which is why a written negative index
  // is refused below.
  index = -1;
  const size_t open = seg.find('[');
  if (open == std::string::npos) {
    name = seg;
    return true;
  }
  if (seg.back() != ']') return false;
  name = seg.substr(0, open);
  // For "Name[3]" open is 4 and the size is 7, so one character is taken: "3".
  const std::string num = seg.substr(open + 1, seg.size() - open - 2);
  char* end = nullptr;
  const long v = std::strtol(num.c_str(), &end, 10);
  // The empty test is needed for "Name[]": strtol would leave end on the terminator and return 0,
  // which would pass for index 0.
  if (num.empty() || *end || v < 0 || v > INT32_MAX) return false;
  index = static_cast<int>(v);
  return true;
}

// A finite decimal number and nothing else ("nan", "inf" and "1e999" are not numbers here; a
// value too small for a double reads 0).
bool ParseNumber(const std::string& s, double& out) {
  // strtod on an empty string stops at the terminator at once, which the test below would accept
  // as 0.
  if (s.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (*end != '\0' || !std::isfinite(d)) return false;
  // out is written on success only, so a caller's default stays in place when the text is not a
  // number.
  out = d;
  return true;
}

// A finite double can lie beyond the largest float, and casting such a value is undefined
// behaviour, so this is asked before a cast to float.
bool FitsFloat(double d) { return std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()); }

// A number in [lo, hi]; whole says it must have no fraction.
bool ParseInRange(const std::string& s, double lo, double hi, bool whole, double& out) {
  double d = 0;
  if (!ParseNumber(s, d) || d < lo || d > hi || (whole && d != std::floor(d))) return false;
  out = d;
  return true;
}

// "(1, 2, 3)" or "1,2,3" -> floats.
bool ParseVector(const std::string& s, std::vector<float>& out) {
  std::string t = s;
  if (!t.empty() && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
  // The comma is what tells a vector from a number: "5" and "(5)" are not vectors.
  if (t.find(',') == std::string::npos) return false;
  std::stringstream ss(t);
  std::string part;
  // On failure out may hold the numbers read before the bad one, so callers use it only when the
  // result is true.
  out.clear();
  while (std::getline(ss, part, ',')) {
    double d;
    // Spaces are trimmed first because ParseNumber refuses trailing characters. A part that is
    // empty or all spaces, as in "1,,2", makes the whole vector fail.
    const size_t b = part.find_first_not_of(' '), e = part.find_last_not_of(' ');
    if (b == std::string::npos || !ParseNumber(part.substr(b, e - b + 1), d) || !FitsFloat(d)) return false;
    out.push_back(static_cast<float>(d));
  }
  return out.size() >= 2 && out.size() <= 4;
}

// Picks the type from the spelling, trying the narrowest reading first: 3 is an int, 3.0 and 1e3
// are floats, (1, 2) is a vec2, and what fits nothing else stays text. SplitWords has already
// removed quotes, so a quoted "true" becomes a bool as well.
Value ParseLiteral(const std::string& s) {
  if (s == "none") return std::monostate{};
  if (s == "true") return true;
  if (s == "false") return false;
  double d;
  if (ParseNumber(s, d)) {
    // The bound keeps the cast to int defined. A whole number outside it, such as 3000000000,
    // becomes a float on the line after.
    if (d == std::floor(d) && std::abs(d) < 2147483648.0 && s.find_first_of(".eE") == std::string::npos)
      return static_cast<int>(d);
    // A number too large for a float, such as 1e300, falls through and ends as text.
    if (FitsFloat(d)) return static_cast<float>(d);
  }
  std::vector<float> v;
  if (ParseVector(s, v)) {
    if (v.size() == 2) return glm::vec2(v[0], v[1]);
    if (v.size() == 3) return glm::vec3(v[0], v[1], v[2]);
    return glm::vec4(v[0], v[1], v[2], v[3]);
  }
  return s;
}

// Lets callers handle the three vector types with one loop over floats. out is left alone when the
// value is not a vector.
bool AsVector(const Value& v, std::vector<float>& out) {
  if (auto* a = std::get_if<glm::vec2>(&v)) return out = {a->x, a->y}, true;
  if (auto* a = std::get_if<glm::vec3>(&v)) return out = {a->x, a->y, a->z}, true;
  if (auto* a = std::get_if<glm::vec4>(&v)) return out = {a->x, a->y, a->z, a->w}, true;
  return false;
}

// The type of actual chooses the comparison: vector, number (bools included) or text. False has
// two meanings: with error empty the comparison does not hold, with error set it could not be
// made. Callers must look at error before they report a failed expectation.
bool Compare(const Value& actual, const std::string& op, const std::string& literal, std::string& error) {
  std::vector<float> av, lv;
  if (AsVector(actual, av)) {
    if (!ParseVector(literal, lv) || lv.size() != av.size()) {
      error = "expected a vector of " + std::to_string(av.size()) + " numbers, like \"(1, 2, 3)\"";
      return false;
    }
    bool eq = true, near = true;
    for (size_t i = 0; i < av.size(); ++i) {
      // Both sides are floats here, since ParseVector narrows the literal. With ~= each component
      // may be off by kNear: 3 against 3.00005 is near but not equal.
      eq = eq && av[i] == lv[i];
      near = near && std::abs(av[i] - lv[i]) <= kNear;
    }
    if (op == "==") return eq;
    if (op == "!=") return !eq;
    if (op == "~=") return near;
    error = "vectors compare only with ==, != and ~=";
    return false;
  }
  double a, b;
  const bool numeric = std::holds_alternative<int>(actual) || std::holds_alternative<float>(actual) ||
                       std::holds_alternative<bool>(actual);
  if (numeric) {
    detail::ToNumber(actual, a);
    // Bools take part as 0 and 1, so a true value equals both true and 1, and an int 1 equals
    // true.
    if (literal == "true") b = 1;
    else if (literal == "false") b = 0;
    else if (!ParseNumber(literal, b)) {
      error = "expected a number, got \"" + literal + "\"";
      return false;
    }
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    // Only ~= is left here. A float nearest to 0.1 is not the double 0.1, so fractions are better
    // compared this way than with ==.
    return std::abs(a - b) <= kNear;
  }
  const std::string text = ToString(actual);
  if (op == "==" || op == "~=") return text == literal;
  if (op == "!=") return text != literal;
  // Texts holding numbers still order numerically.
  if (ParseNumber(text, a) && ParseNumber(literal, b)) {
    // "9" comes before "10" here; compared letter by letter it would come after.
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
  }
  error = "only == and != compare texts, names and references";
  return false;
}

// --- 2. Expressions ---

Object* ObjectOf(const Value& v) {
  // A component stands for the object it sits on. An empty reference of either kind gives nullptr,
  // which callers must test.
  if (auto* o = std::get_if<ObjectRef>(&v)) return o->Get();
  if (auto* c = std::get_if<ComponentValue>(&v))
    if (Component* comp = c->Get()) return &comp->GetObject();
  return nullptr;
}

// Looks in a fixed order: built-in properties, then a field on one of the components, then a
// component by type name. A field that shares a built-in name is hidden here and has to be reached
// through its component, because Step tries the component's own fields before coming here.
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
    // child without brackets arrives with index -1 and is refused here too.
    if (index < 0 || index >= o.ChildCount()) {
      error = fmt::format("'{}' has no child [{}]", o.Path(), index);
      return std::nullopt;
    }
    return Value{ObjectRef(o.Child(index))};
  }
  for (const auto& c : o.Components())
    if (const FieldInfo* f = c->Type().FindField(name)) return f->get(*c, index);
  // This is a second pass so that a field on a later component still wins over a component type of
  // the same name.
  for (const auto& c : o.Components())
    if (c->Type().name == name) return Value{ComponentValue{c.get(), o.Id()}};
  error = fmt::format("object '{}' has no property, field or component '{}'", o.Path(), name);
  return std::nullopt;
}

// Takes one path segment from the value reached so far. Vectors end in a single number, components
// and object references can be followed further, and other values have nothing below them, so a
// further segment is an error.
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
      size_t k = xyzw.find(name[0]);
      // Colour letters share the positions of the axes: g is index 1, the same as y. The size test
      // then refuses a or w on a vector of three.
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
    if (const FieldInfo* f = c->Type().FindField(name)) {
      if (index >= 0 && !f->isArray) {
        error = f->name + " is not an array";
        return std::nullopt;
      }
      // Bounds are checked before the getter is called: with length 3, [2] is read and [3] is
      // refused. Without brackets the index is -1, so both checks pass and the length is returned
      // below.
      if (index >= 0 && index >= f->size(*c)) {
        error = fmt::format("{}[{}] is outside the array (length {})", f->name, index, f->size(*c));
        return std::nullopt;
      }
      if (f->isArray && index < 0) return Value{f->size(*c)};  // an array alone reads as its length
      return f->get(*c, index);
    }
    // A name the component lacks is looked up on its object, so TYPE.position gives the position
    // of the object that carries the component.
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

// Resolves the first segment of a path in the current scene. It can be PATH:TYPE for a component
// on a given object, TYPE alone, or an object path.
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
  // A registered type name wins over an object of the same name. It must match exactly one
  // component; with several, the error asks for the PATH:TYPE form rather than picking one.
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

// Undoes SplitPath for names that contain dots themselves: pref.a.b from index 1 gives back the
// key "a.b".
std::string Rest(const std::vector<std::string>& parts, size_t from) {
  std::string s;
  for (size_t i = from; i < parts.size(); ++i) s += (i > from ? "." : "") + parts[i];
  return s;
}

}  // namespace

// Tries three sources in turn: the engine's own roots, then the game's through host.extraRoot,
// then objects and components in the scene. On failure the result is nullopt and error says why.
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
      // Without a store this branch returns nothing and the expression goes on to the game's roots
      // and the scene.
      Prefs* p = host.prefs ? host.prefs() : nullptr;
      const std::string key = Rest(parts, 1);
      if (p) {
        // The int reading is tried first, then the string. A key with neither gives the empty
        // value rather than an error.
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
      return Value{Scene::Current() ? static_cast<int>(Scene::Current()->FindAll(*t).size()) : 0};
    }
    // The game is asked with the whole expression, and before the error below, so it can also
    // answer names under an engine root such as time.
    if (host.extraRoot)
      if (auto v = host.extraRoot(expr)) return v;
    // Stopping here keeps the message about the misspelt value. Otherwise Target would go on to
    // look for a component type or object called time.
    if (root == "time" || root == "scene" || root == "screen" || root == "render" || root == "app" || root == "ui") {
      error = "unknown " + root + " value '" + a + "'";
      return std::nullopt;
    }
  }
  auto cur = Target(root, error);
  // For Player.position.x, Target finds Player, one Step gives its position as a vec3 and the next
  // gives x as a float. The loop stops at the first segment that fails, with error already set.
  for (size_t i = 1; cur && i < parts.size(); ++i) cur = Step(*cur, parts[i], error);
  return cur;
}

// Special roots are handled first. For the rest, everything up to the last dot is evaluated as the
// parent and the last segment is set on it.
bool SetExpression(const std::string& expr, const std::string& text, const ScenarioHost& host, std::string& error) {
  const auto parts = SplitPath(expr);
  const Value value = ParseLiteral(text);
  if (parts.size() == 2 && parts[0] == "time" && parts[1] == "scale") {
    double d;
    // The comma operator assigns error and then returns false; the other failures in this function
    // use the same form.
    if (!detail::ToNumber(value, d) || !(d >= 0 && d <= 100)) return error = "time.scale takes a number 0..100", false;
    Time::SetTimeScale(static_cast<float>(d));
    return true;
  }
  if (parts.size() >= 2 && parts[0] == "pref") {
    double d;
    // The value has to be whole and within int range, as the cast below would otherwise lose a
    // fraction or overflow.
    if (!detail::ToNumber(value, d) || !host.writeSaved || !(d >= INT32_MIN && d <= INT32_MAX) || d != std::floor(d))
      return error = "pref.KEY takes a whole number " + std::to_string(INT32_MIN) + ".." + std::to_string(INT32_MAX), false;
    host.writeSaved(Rest(parts, 1), static_cast<int>(d));
    return true;
  }
  if (parts.size() >= 2 && parts[0] == "prefraw") {
    Prefs* p = host.prefs ? host.prefs() : nullptr;
    if (!p) return error = "no preference store", false;
    const std::string key = Rest(parts, 1);
    // The spelling decides what is stored: 7 is written as an int, none deletes the key, and the
    // rest is stored as typed, so 7.0 and true become strings.
    if (auto* i = std::get_if<int>(&value)) p->SetInt(key, *i);
    else if (std::holds_alternative<std::monostate>(value)) p->DeleteKey(key);
    else p->SetString(key, text);
    p->Flush();
    return true;
  }
  if (parts.size() >= 2 && parts[0] == "outside") return outside::Write(Rest(parts, 1), text, error);
  // False from the game means the expression is not one of its own, so the search goes on.
  if (host.setExtraRoot && host.setExtraRoot(expr, text)) return true;
  if (parts.size() < 2) return error = "'" + expr + "' names nothing that can be set", false;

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
    // The parent is a copy, so changing vec alone would not reach the object. With position (1, 2,
    // 3), setting position.x to 5 builds "(5, 2, 3)" and sets position itself through a second
    // call. fmt prints a float with enough digits to read back the same value, so the other
    // components do not drift.
    vec[k] = static_cast<float>(d);
    std::string v = "(";
    for (size_t i = 0; i < vec.size(); ++i) v += fmt::format("{}{}", i ? ", " : "", vec[i]);
    return SetExpression(parentExpr, v + ")", host, error);
  }
  Object* obj = ObjectOf(*parent);
  // A component's own enabled flag and fields come first. Other names fall through to the object
  // below, so TYPE.position moves the object that carries the component.
  if (auto* cv = std::get_if<ComponentValue>(&*parent)) {
    Component* c = cv->Get();
    if (!c) return error = "the reference '" + parentExpr + "' is empty", false;
    if (name == "enabled") {
      c->SetEnabled(ToString(value) == "true" || ToString(value) == "1");
      return true;
    }
    if (const FieldInfo* f = c->Type().FindField(name)) {
      if (!f->set(*c, index, value)) return error = "cannot set " + f->name + " to " + text, false;
      return true;
    }
  }
  if (!obj) return error = "'" + parentExpr + "' is not an object or component", false;
  // Returns false and leaves out alone when the literal was not a vector of three numbers. v3 has
  // no initial value, so it may be used only after this succeeds.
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
    // Uses the typed text and not the parsed value, so a layer whose name looks like a number is
    // still found by name.
    const auto id = Layers::Find(text);
    if (!id) return error = "unknown layer '" + text + "' (declared: " + Layers::List() + ")", false;
    obj->SetLayer(*id);
    return true;
  }
  if (name == "position" || name == "localPosition" || name == "localScale" || name == "rotation" ||
      name == "localRotation") {
    if (!vec3(v3)) return error = name + " takes a vector \"(x, y, z)\"", false;
    if (name == "position") obj->SetPosition(v3);
    else if (name == "localPosition") obj->SetLocalPosition(v3);
    else if (name == "localScale") obj->SetLocalScale(v3);
    else if (name == "rotation") obj->SetEulerAngles(v3);
    else obj->SetLocalEulerAngles(v3);
    return true;
  }
  // The first component with such a field takes the value, in the same order in which
  // ObjectProperty searches when reading.
  for (const auto& c : obj->Components())
    if (const FieldInfo* f = c->Type().FindField(name)) {
      if (!f->set(*c, index, value)) return error = "cannot set " + f->name + " to " + text, false;
      return true;
    }
  return error = "object '" + obj->Path() + "' has nothing named '" + name + "' to set", false;
}

// --- 3. The runner ---

std::optional<Scenario> Scenario::Load(const std::string& path, std::string& error) {
  // Checks the whole file before a command runs, so a mistake on the last line is reported at
  // start-up. RunCommand relies on these checks for argument counts, operators and number ranges;
  // a new command needs its check here and its action there.
  std::ifstream in(path);
  if (!in) {
    error = path + ":0:0: cannot open the scenario file";
    return std::nullopt;
  }
  Scenario s;
  s.file_ = path;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const size_t hash = text.find('#');
    // A '#' inside quotes is text, not a comment.
    size_t quotes = 0;
    // An odd number of quotes before the '#' means one is still open there. In print "a # b" one
    // quote comes first, so the line is kept whole.
    for (size_t i = 0; i < hash && hash != std::string::npos; ++i) quotes += text[i] == '"';
    if (hash != std::string::npos && quotes % 2 == 0) text = text.substr(0, hash);
    std::string err;
    std::vector<int> cols;
    auto words = SplitWords(text, err, &cols);
    if (!err.empty()) {
      error = fmt::format("{}:{}:{}: {}", path, number, text.size(), err);
      return std::nullopt;
    }
    if (words.empty()) continue;
    const std::string& c = words[0];
    const size_t n = words.size() - 1;
    // Returns nullopt so that a branch can report and leave Load in one statement.
    auto bad = [&](const std::string& usage) {
      error = fmt::format("{}:{}:{}: usage: {}", path, number, cols[0], usage);
      return std::nullopt;
    };
    // A number argument out of its range: the place is the word itself.
    auto badNumber = [&](size_t word, const std::string& what) {
      error = fmt::format("{}:{}:{}: {} must be {}, got '{}'", path, number, cols[word], c, what, words[word]);
      return std::nullopt;
    };
    const std::string seconds = fmt::format("a number of seconds 0..{}", kMaxSeconds);
    const std::string coordinate = fmt::format("a coordinate -{0}..{0}", kMaxCoordinate);
    double d;
    if (c == "frames" || c == "wait") {
      if (n != 1) return bad(c + (c == "frames" ? " N" : " SECONDS"));
      if (c == "frames" && !ParseInRange(words[1], 0, kMaxFrames, true, d))
        return badNumber(1, fmt::format("a whole number 0..{}", kMaxFrames));
      if (c == "wait" && !ParseInRange(words[1], 0, kMaxSeconds, false, d)) return badNumber(1, seconds);
    } else if (c == "until") {
      if (!(n == 3 || (n == 5 && words[4] == "within")) || !kOps.count(words[2]))
        return bad("until EXPR OP VALUE [within SECONDS]");
      if (n == 5 && !ParseInRange(words[5], 0, kMaxSeconds, false, d)) return badNumber(5, seconds);
    } else if (c == "tap" || c == "release" || (c == "press" && n != 1)) {
      // press gets here with no argument or with more than one. A single argument is an
      // expression, which is left to the next branch because it can be evaluated only when the
      // command runs.
      if (n != 0 && n != 2) return bad(c == "press" ? "press [X Y | EXPR]" : c + " [X Y]");
      for (size_t k = 1; k <= n; ++k)
        if (!ParseInRange(words[k], -kMaxCoordinate, kMaxCoordinate, false, d)) return badNumber(k, coordinate);
    } else if (c == "press") {
      // press EXPR: on the centre of a shown control.
    } else if (c == "back" || c == "restart") {
      if (n != 0) return bad(c);
    } else if (c == "focus") {
      if (n != 1 || (words[1] != "lost" && words[1] != "back")) return bad("focus lost|back");
    } else if (c == "key") {
      if (n != 1 || !(words[1] == "confirm" || words[1] == "up" || words[1] == "down" || words[1] == "left" ||
                      words[1] == "right"))
        return bad("key confirm|up|down|left|right");
    } else if (c == "click") {
      if (n != 1 && n != 2) return bad("click EXPR [FRAMES]");
      if (n == 2 && !ParseInRange(words[2], 0, kMaxFrames, true, d))
        return badNumber(2, fmt::format("a whole number 0..{}", kMaxFrames));
    } else if (c == "call") {
      // RunCommand splits the target from the operation at the last dot, so there has to be one.
      if (n < 1 || n > 2 || words[1].find('.') == std::string::npos) return bad("call TARGET.OP [ARG]");
    } else if (c == "set") {
      if (n != 2) return bad("set EXPR VALUE");
    } else if (c == "print") {
      if (n < 1) return bad("print EXPR ...");
    } else if (c == "expect") {
      if (n != 3 || !kOps.count(words[2])) return bad("expect EXPR OP VALUE (OP: == != < <= > >= ~=)");
    } else if (c == "screenshot") {
      if (n != 1) return bad("screenshot FILE");
    } else {
      error = fmt::format("{}:{}:{}: unknown command '{}'", path, number, cols[0], c);
      return std::nullopt;
    }
    s.lines_.push_back({number, std::move(words)});
  }
  return s;
}

// Ends the run with status 2, replacing a 1 left by a failed expectation. A failed expect or until
// is milder: it sets 1 and the scenario goes on.
void Scenario::Fail(const ScenarioLine& line, const std::string& reason) {
  std::fprintf(stderr, "ERROR %s:%d:1: %s\n", file_.c_str(), line.number, reason.c_str());
  status_ = 2;
  finished_ = true;
}

// Finds where to press for a control named by an expression. It reports its own failures through
// Fail, so callers just return.
bool Scenario::ControlCentre(const ScenarioLine& line, const std::string& expr, const ScenarioHost& host,
                             glm::vec2& centre) {
  std::string err;
  auto v = EvaluateExpression(expr, host, err);
  if (!v) return Fail(line, err), false;
  Object* o = ObjectOf(*v);
  glm::vec4 rect;
  if (!o) return Fail(line, "'" + expr + "' is not a control"), false;
  if (!o->ActiveInHierarchy()) return Fail(line, "control '" + o->Path() + "' is not shown"), false;
  if (!host.screenRect || !host.screenRect(*o, rect)) return Fail(line, "'" + o->Path() + "' has no screen rectangle"), false;
  // The rectangle is x, y, width, height: (100, 40, 200, 60) gives the point (200, 70).
  centre = glm::vec2(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f);
  return true;
}

// Commands that need frames leave a count in framesLeft_ and their input in input_, or set
// untilActive_. The others finish here and take no frame, so BeforeFrame goes straight on to the
// next line. False means Fail was called.
bool Scenario::RunCommand(const ScenarioLine& line, const ScenarioHost& host) {
  const auto& w = line.words;
  const std::string& c = w[0];
  std::string err;
  const glm::vec2 centre(Screen::RenderWidth() * 0.5f, Screen::RenderHeight() * 0.5f);
  // Without coordinates the pointer goes to the centre of the render area.
  auto point = [&](size_t at) {
    double x = 0, y = 0;  // checked at load
    if (w.size() <= at + 1 || !ParseNumber(w[at], x) || !ParseNumber(w[at + 1], y)) return centre;
    return glm::vec2(static_cast<float>(x), static_cast<float>(y));
  };
  // Input frames are counted from the start of each command, so the previous command's script and
  // counter must be gone before new entries are set.
  input_.clear();
  frameInCommand_ = 0;
  if (c == "frames") {
    double d = 0;  // checked at load: whole, 0..kMaxFrames
    ParseNumber(w[1], d);
    framesLeft_ = static_cast<int>(d);
  } else if (c == "wait") {
    double d = 0;
    ParseNumber(w[1], d);
    // Rounds to the nearest frame: 0.5 s is 30 frames, 0.01 s is 1, and 0.008 s is 0, which does
    // not wait at all.
    framesLeft_ = static_cast<int>(std::lround(d * kFramesPerSecond));
  } else if (c == "tap") {
    const glm::vec2 p = point(1);
    // Entries are frame, kind, position. BeforeFrame feeds kind 0 as pointer down, 1 as up, 2 as
    // the back key, 3 and 4 as confirm down and up, and the remaining 5 as a direction. A tap goes
    // down in its first frame and up in its second.
    input_ = {{0, 0, p}, {1, 1, p}};
    framesLeft_ = 2;
  } else if (c == "press" && w.size() == 2) {
    glm::vec2 p;
    if (!ControlCentre(line, w[1], host, p)) return false;
    // No up entry follows, so the pointer stays down over later commands until one of them lifts
    // it.
    input_ = {{0, 0, p}};
    framesLeft_ = 1;
  } else if (c == "press") {
    input_ = {{0, 0, point(1)}};
    framesLeft_ = 1;
  } else if (c == "release") {
    input_ = {{0, 1, w.size() == 3 ? point(1) : Input::PointerPosition()}};
    framesLeft_ = 1;
  } else if (c == "focus") {
    if (!host.setFocus) return Fail(line, "this run has no focus to lose"), false;
    host.setFocus(w[1] == "back");
  } else if (c == "back") {
    input_ = {{0, 2, {}}};
    framesLeft_ = 1;
  } else if (c == "key") {
    // The keyboard's and pad's controls: the tap button goes down and up like a tap; a
    // direction is one press.
    if (w[1] == "confirm") {
      input_ = {{0, 3, {}}, {1, 4, {}}};
      framesLeft_ = 2;
    } else {
      const glm::vec2 dir = w[1] == "up" ? glm::vec2(0, 1) : w[1] == "down" ? glm::vec2(0, -1)
                            : w[1] == "left" ? glm::vec2(-1, 0) : glm::vec2(1, 0);
      input_ = {{0, 5, dir}};
      framesLeft_ = 1;
    }
  } else if (c == "click") {
    glm::vec2 p;
    if (!ControlCentre(line, w[1], host, p)) return false;
    // Frames from down to up: 1 by default; 0 puts both in one frame (a quick mouse click).
    const int held = w.size() == 3 ? std::stoi(w[2]) : 1;
    // With held at 1 the down is in frame 0 and the up in frame 1, two frames in all. With 0 both
    // fall in frame 0, where the order of this list puts the down first.
    input_ = {{0, 0, p}, {held, 1, p}};
    framesLeft_ = held + 1;
  } else if (c == "until") {
    // The condition is tested once before waiting, so an until that already holds takes no frame.
    auto v = EvaluateExpression(w[1], host, err);
    if (!v) return Fail(line, err), false;
    const bool holds = Compare(*v, w[2], w[3], err);
    if (!err.empty()) return Fail(line, err), false;
    if (!holds) {
      untilActive_ = true;
      untilLine_ = line;
      // Without a limit the wait is 30 s, or 1800 frames; within 2 gives 120.
      double within = 30.0;
      if (w.size() == 6) ParseNumber(w[5], within);
      untilFramesLeft_ = static_cast<int>(std::lround(within * kFramesPerSecond));
    }
  } else if (c == "call") {
    const std::string& t = w[1];
    // The last dot separates the operation: call Gate:Door.Open evaluates Gate:Door and looks for
    // the operation Open on it.
    const size_t dot = t.rfind('.');
    auto target = EvaluateExpression(t.substr(0, dot), host, err);
    if (!target) return Fail(line, err), false;
    auto* cv = std::get_if<ComponentValue>(&*target);
    Component* comp = cv ? cv->Get() : nullptr;
    if (!comp) return Fail(line, "'" + t.substr(0, dot) + "' is not a component"), false;
    const OpInfo* op = comp->Type().FindOp(t.substr(dot + 1));
    if (!op) return Fail(line, comp->Type().name + " has no operation '" + t.substr(dot + 1) + "'"), false;
    if (w.size() == 3) op->call(*comp, ParseLiteral(w[2]));
    else op->Call(*comp);
  } else if (c == "set") {
    if (!SetExpression(w[1], w[2], host, err)) return Fail(line, err), false;
  } else if (c == "print") {
    for (size_t i = 1; i < w.size(); ++i) {
      auto v = EvaluateExpression(w[i], host, err);
      if (!v) return Fail(line, err), false;
      std::printf("%s = %s\n", w[i].c_str(), ToString(*v).c_str());
    }
    std::fflush(stdout);
  } else if (c == "expect") {
    auto v = EvaluateExpression(w[1], host, err);
    if (!v) return Fail(line, err), false;
    const bool holds = Compare(*v, w[2], w[3], err);
    // Compare also returns false when it could not compare, so err has to be tested first;
    // otherwise a malformed line would count as a failed expectation.
    if (!err.empty()) return Fail(line, err), false;
    if (!holds) {
      std::printf("FAIL %s:%d: %s = %s, expected %s %s\n", file_.c_str(), line.number, w[1].c_str(),
                  ToString(*v).c_str(), w[2].c_str(), w[3].c_str());
      std::fflush(stdout);
      if (status_ == 0) status_ = 1;
    }
  } else if (c == "restart") {
    if (host.restart) host.restart();
  } else if (c == "screenshot") {
    // A missing picture is just a note and leaves the status alone, so the same scenario can run
    // headless.
    if (!host.screenshot || !host.screenshot(w[1]))
      std::printf("note %s:%d: no renderer in this run; screenshot %s skipped\n", file_.c_str(), line.number, w[1].c_str());
  }
  return true;
}

bool Scenario::BeforeFrame(const ScenarioHost& host) {
  // Runs lines until one needs frames, starts waiting or ends the run. A set followed by an expect
  // therefore runs between the same two frames, and the expect sees the world before a frame has
  // reacted to the set.
  while (!finished_ && framesLeft_ == 0 && !untilActive_) {
    if (next_ >= lines_.size()) {
      finished_ = true;
      break;
    }
    RunCommand(lines_[next_++], host);
  }
  // Covers both the end of the list and a Fail inside the loop. False tells the caller to run no
  // further frame.
  if (finished_) return false;
  // Entries due in this frame are fed in list order. During until and wait the list is empty,
  // since RunCommand cleared it.
  for (const auto& in : input_) {
    if (in.frame != frameInCommand_) continue;
    if (in.kind == 0) Input::FeedPointerDown(in.position);
    else if (in.kind == 1) Input::FeedPointerUp(in.position);
    else if (in.kind == 2) Input::FeedBackKey();
    else if (in.kind == 3 || in.kind == 4) Input::FeedConfirm(in.kind == 3);
    else Input::FeedNavigate(glm::ivec2(in.position));
  }
  return true;
}

void Scenario::AfterFrame(const ScenarioHost& host) {
  if (framesLeft_ > 0) {
    // For a tap the count goes from 2 to 1 while frameInCommand_ moves to 1, which makes the up
    // entry due. After the second frame the count is 0 and BeforeFrame may take the next line.
    --framesLeft_;
    ++frameInCommand_;
    if (framesLeft_ == 0) input_.clear();
    return;
  }
  if (untilActive_) {
    std::string err;
    auto v = EvaluateExpression(untilLine_.words[1], host, err);
    // An expression that stops resolving during the wait, for example because its object is gone,
    // ends the run with status 2 instead of being retried.
    if (!v) {
      untilActive_ = false;
      Fail(untilLine_, err);
      return;
    }
    // The condition is tested before the counter drops, so it may still come true after the last
    // allowed frame. A count of 120 gives 120 tests, and a limit of 0 still gives one.
    if (Compare(*v, untilLine_.words[2], untilLine_.words[3], err)) {
      untilActive_ = false;
    } else if (--untilFramesLeft_ <= 0) {
      untilActive_ = false;
      std::printf("FAIL %s:%d: %s = %s, expected %s %s within %s s\n", file_.c_str(), untilLine_.number,
                  untilLine_.words[1].c_str(), ToString(*v).c_str(), untilLine_.words[2].c_str(),
                  untilLine_.words[3].c_str(), untilLine_.words.size() == 6 ? untilLine_.words[5].c_str() : "30");
      std::fflush(stdout);
      // Running out of time fails the run but does not end it: the next BeforeFrame goes on with
      // the following line.
      if (status_ == 0) status_ = 1;
    }
  }
}

}  // namespace eng
