/*
 * Does the run-time work behind the reflection tables: lookups by name, the type registry,
 * printing of values, and the checked conversion of scene JSON into C++ values. The closures that
 * TypeBuilder makes reach the Load functions through LoadOne; a failed load returns false with a
 * reason in err, to which array fields add the element index. Object and component paths are
 * passed on to the LoadContext, while assets are requested here directly. Small JSON helpers such
 * as ArraySize are defined here because the header includes only the forward declarations of the
 * JSON library.
 */
#include "engine/core/Reflection.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Object.h"

namespace eng {

// The match is exact, including case. The index doubles as the enum's numeric value, which is why
// LoadOne can cast it straight to the enum type.
int EnumInfo::Find(std::string_view n) const {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == n) return static_cast<int>(i);
  return -1;
}

// Tests the owner's id before handing out the raw pointer, which is not to be used once the owner
// is gone.
Component* ComponentValue::Get() const {
  ObjectRef r;
  r.id = owner;
  return r.Get() ? ptr : nullptr;
}

namespace {
// Whole values print without a decimal point, so 3.0 gives "3"; the 1e15 bound keeps the cast
// within long long. Seven significant digits hide the noise of widening a float: 0.1f prints as
// "0.1".
std::string Num(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15) return fmt::format("{}", static_cast<long long>(v));
  return fmt::format("{:.7g}", v);
}
}  // namespace

std::string ToString(const Value& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const { return Num(f); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const glm::vec2& x) const { return fmt::format("({}, {})", Num(x.x), Num(x.y)); }
    std::string operator()(const glm::vec3& x) const {
      return fmt::format("({}, {}, {})", Num(x.x), Num(x.y), Num(x.z));
    }
    std::string operator()(const glm::vec4& x) const {
      return fmt::format("({}, {}, {}, {})", Num(x.x), Num(x.y), Num(x.z), Num(x.w));
    }
    std::string operator()(const EnumValue& e) const {
      // A value outside the list of names prints as its number instead of reading past the vector.
      if (e.info && e.value >= 0 && e.value < static_cast<int>(e.info->values.size())) return e.info->values[e.value];
      return std::to_string(e.value);
    }
    std::string operator()(const ObjectRef& o) const {
      Object* obj = o.Get();
      return obj ? obj->Path() : "none";
    }
    std::string operator()(const ComponentValue& c) const {
      Component* comp = c.Get();
      return comp ? comp->GetObject().Path() + ":" + comp->Type().name : "none";
    }
    std::string operator()(const AssetValue& a) const { return a.path.empty() ? "none" : a.path; }
  };
  return std::visit(Visitor{}, v);
}

void OpInfo::Call(Component& c) const {
  switch (arg) {
    case ArgKind::None: call(c, std::monostate{}); break;
    case ArgKind::Int: call(c, 0); break;
    case ArgKind::Float: call(c, 0.0f); break;
    // The empty text must be passed explicitly: given monostate, the wrapper made by Op would call
    // the method with "none", the result of ToString.
    case ArgKind::Text: call(c, std::string{}); break;
  }
}

// The first match wins, and Base puts inherited fields in front, so a base's field hides a later
// one of the same name. The pointer refers into the vector and holds only while `fields` is not
// changed.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const OpInfo* TypeInfo::FindOp(std::string_view n) const {
  for (const auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}
// Compares addresses, not names, so it relies on each type having a single table.
bool TypeInfo::IsA(const TypeInfo& t) const {
  for (const TypeInfo* p = this; p; p = p->base)
    if (p == &t) return true;
  return false;
}

namespace {
// Created on first use, so types can register during static initialisation in any order. The
// transparent comparator lets Find search with a string_view without building a string.
std::map<std::string, const TypeInfo*, std::less<>>& Types() {
  static std::map<std::string, const TypeInfo*, std::less<>> types;
  return types;
}
}  // namespace

// Stores only the address, so the table must outlive the registry's use of it; BuildType allocates
// it for the whole program. A second type of the same name replaces the first.
void TypeRegistry::Add(const TypeInfo& type) { Types()[type.name] = &type; }
const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto it = Types().find(name);
  return it == Types().end() ? nullptr : it->second;
}
std::vector<const TypeInfo*> TypeRegistry::All() {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : Types()) out.push_back(t);
  return out;
}

// --- Codecs ---

namespace detail {

using json = nlohmann::json;

namespace {
std::string TypeName(const json& j) { return j.type_name(); }
// Reads exactly n numbers from an array, or the first n of the keys x, y, z, w from an object,
// ignoring other keys. Values are written as they pass, so a failure can leave `out` partly
// filled; the closures in Property load into a local and drop it then.
bool LoadFloats(float* out, int n, const json& j, std::string& err, const char* what) {
  if (j.is_array() && static_cast<int>(j.size()) == n) {
    for (int i = 0; i < n; ++i) {
      // The type test must come first, since get<double> throws on anything that is not a number.
      if (!j[i].is_number() || !FitsNumber<float>(j[i].get<double>())) {
        err = fmt::format("expected {} of numbers, element {} is {}", what, i,
                          j[i].is_number() ? "out of range" : TypeName(j[i]));
        return false;
      }
      out[i] = j[i].get<float>();
    }
    return true;
  }
  if (j.is_object()) {
    static const char* names[] = {"x", "y", "z", "w"};
    for (int i = 0; i < n; ++i) {
      auto it = j.find(names[i]);
      if (it == j.end() || !it->is_number() || !FitsNumber<float>(it->get<double>())) {
        err = fmt::format("expected {} with numeric '{}'", what, names[i]);
        return false;
      }
      out[i] = it->get<float>();
    }
    return true;
  }
  err = fmt::format("expected {}, got {}", what, TypeName(j));
  return false;
}
}  // namespace

bool LoadInt(int& out, const json& j, std::string& err) {
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) {
      err = "integer out of 32-bit range";
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }
  // Accepts whole numbers written with a fraction or exponent, such as 3.0 or 1e3.
  if (j.is_number_float() && FitsNumber<int>(j.get<double>())) {
    out = static_cast<int>(j.get<double>());
    return true;
  }
  // Gives a whole number that is too large, such as 3e9, its own message; 3.5 falls through to the
  // one below.
  if (j.is_number_float() && j.get<double>() == std::floor(j.get<double>())) {
    err = "integer out of 32-bit range";
    return false;
  }
  err = "expected an integer, got " + TypeName(j);
  return false;
}
bool LoadFloat(float& out, const json& j, std::string& err) {
  if (!j.is_number()) {
    err = "expected a number, got " + TypeName(j);
    return false;
  }
  // Catches numbers that are valid JSON but too large for a float, such as 1e39.
  if (!FitsNumber<float>(j.get<double>())) {
    err = "number out of range (" + j.dump() + ")";
    return false;
  }
  out = j.get<float>();
  return true;
}
bool LoadBool(bool& out, const json& j, std::string& err) {
  if (!j.is_boolean()) {
    err = "expected true or false, got " + TypeName(j);
    return false;
  }
  out = j.get<bool>();
  return true;
}
bool LoadText(std::string& out, const json& j, std::string& err) {
  if (!j.is_string()) {
    err = "expected a text, got " + TypeName(j);
    return false;
  }
  out = j.get<std::string>();
  return true;
}
bool LoadVec2(glm::vec2& out, const json& j, std::string& err) { return LoadFloats(&out.x, 2, j, err, "[x, y]"); }
bool LoadVec3(glm::vec3& out, const json& j, std::string& err) { return LoadFloats(&out.x, 3, j, err, "[x, y, z]"); }
bool LoadColor(glm::vec4& out, const json& j, std::string& err) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1 for the six-digit form. "#FF8000" has three pairs: FF gives 255 / 255 =
      // 1, 80 gives 128 / 255, about 0.502, and 00 gives 0.
      float ch[4] = {0, 0, 0, 1};
      bool ok = true;
      for (size_t k = 0; k < (s.size() - 1) / 2; ++k) {
        const int hi = hex(s[1 + 2 * k]), lo = hex(s[2 + 2 * k]);
        if (hi < 0 || lo < 0) ok = false;
        else ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
      }
    }
    err = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"";
    return false;
  }
  // Three numbers make an opaque colour. Unlike hex digits, they are stored as given, not divided
  // by 255.
  if (j.is_array() && j.size() == 3) {
    glm::vec3 rgb;
    if (!LoadFloats(&rgb.x, 3, j, err, "[r, g, b(, a)]")) return false;
    out = glm::vec4(rgb, 1.0f);
    return true;
  }
  // Also handles the object form, whose keys are x, y, z and w here too, and reports arrays of any
  // other length.
  return LoadFloats(&out.x, 4, j, err, "[r, g, b, a]");
}
// Only names are accepted: a number is refused even if it is a valid index, and the message lists
// the permitted names.
bool LoadEnum(int& out, const EnumInfo& info, const json& j, std::string& err) {
  if (j.is_string()) {
    const int i = info.Find(j.get<std::string>());
    if (i >= 0) {
      out = i;
      return true;
    }
  }
  std::string names;
  for (const auto& v : info.values) names += (names.empty() ? "" : ", ") + v;
  err = fmt::format("expected one of {} ({}), got {}", info.name, names, j.dump());
  return false;
}
bool IsNull(const json& j) { return j.is_null(); }
// Null succeeds as an empty reference, since the codec does not see whether the field is marked
// required.
bool LoadObject(ObjectRef& out, const json& j, LoadContext& ctx, std::string& err) {
  if (j.is_null()) {
    out = ObjectRef{};
    return true;
  }
  if (!j.is_string()) {
    err = "expected an object path (text) or null, got " + TypeName(j);
    return false;
  }
  return ctx.ResolveObject(j.get<std::string>(), out, err);
}
bool LoadComponent(ComponentValue& out, const TypeInfo& type, const json& j, LoadContext& ctx, std::string& err) {
  if (j.is_null()) {
    out = {};
    return true;
  }
  if (!j.is_string()) {
    err = "expected the path of an object with a " + type.name + " (text) or null, got " + TypeName(j);
    return false;
  }
  return ctx.ResolveComponent(j.get<std::string>(), type, out, err);
}
bool LoadAsset(AssetValue& out, std::type_index type, const json& j, LoadContext& ctx, std::string& err) {
  if (j.is_null()) {
    out = {};
    return true;
  }
  if (!j.is_string()) {
    err = "expected an asset path (text) or null, got " + TypeName(j);
    return false;
  }
  out.path = j.get<std::string>();
  // The type index must be that of the asset type the caller casts to, because the returned void
  // pointer no longer carries it. The context is not consulted, so this call is made in a dry run
  // as well.
  out.ptr = Assets::LoadRaw(type, out.path, err);
  return out.ptr != nullptr;
}
size_t ArraySize(const json& j) { return j.size(); }
const json& ArrayAt(const json& j, size_t i) { return j.at(i); }
bool IsArray(const json& j) { return j.is_array(); }
bool ToNumber(const Value& v, double& out) {
  // The comma operator stores the number and then returns true, so a value of 0 still counts as
  // success.
  if (auto* i = std::get_if<int>(&v)) return out = *i, true;
  if (auto* f = std::get_if<float>(&v)) return out = *f, true;
  if (auto* b = std::get_if<bool>(&v)) return out = *b ? 1 : 0, true;
  if (auto* s = std::get_if<std::string>(&v)) {
    char* end = nullptr;
    const double d = std::strtod(s->c_str(), &end);
    // The whole text must be a number: "1.5" passes, "1.5x" and an empty text do not.
    if (end && *end == '\0' && !s->empty()) return out = d, true;
  }
  return false;
}

}  // namespace detail
}  // namespace eng
