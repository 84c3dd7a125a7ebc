#pragma once
// The reflection table of component types. Each type declares its fields and operations once:
//
//   void Ball::Reflect(eng::TypeBuilder<Ball>& b) {
//     b.Field("Num_MoveSpeed", &Ball::Num_MoveSpeed);
//     b.Field("GM", &Ball::GM).Required();
//     b.Op("BallMovingl", &Ball::BallMovingl);
//     b.Order(10);
//   }
//
// The scene loader, UI controls, delayed calls, routines and the scenario runner all go through
// this table; names are looked up when things are wired, never per frame.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Handle.h"

namespace eng {

class Component;
struct TypeInfo;

// --- Enums ---

struct EnumInfo {
  std::string name;
  std::vector<std::string> values;  ///< value i is named values[i]
  /// Index of a name, -1 when unknown.
  int Find(std::string_view n) const;
};

/// Specialised for each reflected enum with ENG_ENUM (at global scope).
template <class E>
struct EnumTraits;

template <class E, class = void>
struct IsReflectedEnum : std::false_type {};
template <class E>
struct IsReflectedEnum<E, std::void_t<decltype(EnumTraits<E>::Info())>> : std::true_type {};

// --- Values: what a field reads as, outside the component ---

struct EnumValue {
  const EnumInfo* info = nullptr;
  int value = 0;
};
struct ComponentValue {
  Component* ptr = nullptr;  ///< valid while owner is alive
  ObjectId owner;
  Component* Get() const;
};
struct AssetValue {
  std::string path;
  std::shared_ptr<void> ptr;
};

using Value = std::variant<std::monostate, bool, int, float, std::string, glm::vec2, glm::vec3, glm::vec4,
                           EnumValue, ObjectRef, ComponentValue, AssetValue>;

/// A value as a scenario prints it ("3", "1.5", "(1, 2, 3)", "Main", "Canvas/Menu", "none").
std::string ToString(const Value& v);

// --- Load context: how references in a scene file become handles ---

class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// True while a file is only being checked (nothing is built, out values stay empty).
  virtual bool DryRun() const = 0;
  virtual bool ResolveObject(const std::string& path, ObjectRef& out, std::string& error) = 0;
  /// The component of the given type (or derived) on the object at path.
  virtual bool ResolveComponent(const std::string& path, const TypeInfo& type, ComponentValue& out,
                                std::string& error) = 0;
  /// The types of the components on the object at path (used by a type's plan check). The
  /// default knows none: only a check of the file at load can answer.
  virtual bool ComponentTypesAt(const std::string& path, std::vector<const TypeInfo*>& out, std::string& error) {
    error = "component types are only known while a file is checked";
    return false;
  }
};

// --- Fields and operations ---

enum class FieldKind { Int, Float, Bool, Text, Vec2, Vec3, Color, Enum, Object, Component, Asset };

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  bool isArray = false;
  bool required = false;   ///< a scene must give it (references: non-empty)
  bool readOnly = false;
  const EnumInfo* enumInfo = nullptr;      ///< for Enum
  /// For Component: the referenced type (a function, as the type's table may not be built yet).
  std::function<const TypeInfo&()> componentTypeFn;

  /// Sets the field from scene JSON; false and error on a wrong type or a missing reference.
  std::function<bool(Component*, const nlohmann::json&, LoadContext&, std::string&)> load;
  /// Reads the field (index -1) or one element of an array field.
  std::function<Value(const Component&, int index)> get;
  /// Length of an array field (-1 for a scalar).
  std::function<int(const Component&)> size;
  /// Writes the field (index -1) or one element; false when the value does not fit.
  std::function<bool(Component&, int index, const Value&)> set;

  /// Checked at load, so code can index the first minLength elements of an array field.
  int minLength = 0;
  /// Checked at load: every number of the field (each element of an array) lies in [lo, hi].
  bool ranged = false;
  double lo = 0.0, hi = 0.0;

  FieldInfo& Required() { required = true; return *this; }
  /// An array field needs at least n elements.
  FieldInfo& MinLength(int n) { minLength = n; return *this; }
  /// A number field (or each element of an array of numbers) must lie in [low, high].
  FieldInfo& Range(double low, double high) { ranged = true; lo = low; hi = high; return *this; }
};

enum class ArgKind { None, Int, Float, Text };

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Value&)> call;
  /// Calls with no argument (the argument's zero value when the op takes one).
  void Call(Component& c) const;
};

/// A check of one component of a scene file that needs several of its fields together (a
/// button's target must have the operation it names), run at load after every field passed.
/// `field(name)` is the value the file gives, or nullptr. On a fault it sets `which` to the
/// field concerned ("" for the component) and `why` to the reason, and returns false.
using PlanCheck = std::function<bool(const std::function<const nlohmann::json*(std::string_view)>& field,
                                     LoadContext& ctx, std::string& which, std::string& why)>;

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  int executionOrder = 0;  ///< lower starts and updates first; ties keep creation order
  const TypeInfo* base = nullptr;
  PlanCheck checkPlan;  ///< empty: the fields alone are checked

  const FieldInfo* FindField(std::string_view n) const;
  const OpInfo* FindOp(std::string_view n) const;
  /// This type or one of its bases is t.
  bool IsA(const TypeInfo& t) const;
};

/// Every registered component type by name.
class TypeRegistry {
 public:
  static void Add(const TypeInfo& type);
  static const TypeInfo* Find(std::string_view name);
  static std::vector<const TypeInfo*> All();
};

/// Makes sure T's table is built and registered (call from a module's registration function).
template <class T>
void RegisterType() {
  (void)T::StaticType();
}

// --- Field codecs: JSON and Value conversions per C++ type ---

namespace detail {

template <class T> struct IsVector : std::false_type {};
template <class E> struct IsVector<std::vector<E>> : std::true_type { using Elem = E; };
template <class T> struct IsRef : std::false_type {};
template <class C> struct IsRef<Ref<C>> : std::true_type { using Type = C; };
template <class T> struct IsAsset : std::false_type {};
template <class A> struct IsAsset<Asset<A>> : std::true_type { using Type = A; };

bool LoadInt(int& out, const nlohmann::json& j, std::string& err);
bool LoadFloat(float& out, const nlohmann::json& j, std::string& err);
bool LoadBool(bool& out, const nlohmann::json& j, std::string& err);
bool LoadText(std::string& out, const nlohmann::json& j, std::string& err);
bool LoadVec2(glm::vec2& out, const nlohmann::json& j, std::string& err);
bool LoadVec3(glm::vec3& out, const nlohmann::json& j, std::string& err);
bool LoadColor(glm::vec4& out, const nlohmann::json& j, std::string& err);
bool LoadEnum(int& out, const EnumInfo& info, const nlohmann::json& j, std::string& err);
bool LoadObject(ObjectRef& out, const nlohmann::json& j, LoadContext& ctx, std::string& err);
bool LoadComponent(ComponentValue& out, const TypeInfo& type, const nlohmann::json& j, LoadContext& ctx,
                   std::string& err);
bool LoadAsset(AssetValue& out, std::type_index type, const nlohmann::json& j, LoadContext& ctx, std::string& err);
bool IsNull(const nlohmann::json& j);
size_t ArraySize(const nlohmann::json& j);
const nlohmann::json& ArrayAt(const nlohmann::json& j, size_t i);
bool IsArray(const nlohmann::json& j);
bool ToNumber(const Value& v, double& out);
/// d is finite and within F's range (a whole number for int).
template <class F>
bool FitsNumber(double d) {
  if constexpr (std::is_same_v<F, int>) return d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<double>(static_cast<long long>(d));
  else return d >= -3.4028234663852886e38 && d <= 3.4028234663852886e38;
}

template <class F>
constexpr FieldKind KindOf() {
  if constexpr (std::is_same_v<F, bool>) return FieldKind::Bool;
  else if constexpr (std::is_same_v<F, int>) return FieldKind::Int;
  else if constexpr (std::is_same_v<F, float>) return FieldKind::Float;
  else if constexpr (std::is_same_v<F, std::string>) return FieldKind::Text;
  else if constexpr (std::is_same_v<F, glm::vec2>) return FieldKind::Vec2;
  else if constexpr (std::is_same_v<F, glm::vec3>) return FieldKind::Vec3;
  else if constexpr (std::is_same_v<F, glm::vec4>) return FieldKind::Color;
  else if constexpr (IsReflectedEnum<F>::value) return FieldKind::Enum;
  else if constexpr (std::is_same_v<F, ObjectRef>) return FieldKind::Object;
  else if constexpr (IsRef<F>::value) return FieldKind::Component;
  else if constexpr (IsAsset<F>::value) return FieldKind::Asset;
  else static_assert(sizeof(F) == 0, "this field type cannot be reflected");
}

template <class F>
bool LoadOne(F& out, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
  if constexpr (std::is_same_v<F, bool>) return LoadBool(out, j, err);
  else if constexpr (std::is_same_v<F, int>) return LoadInt(out, j, err);
  else if constexpr (std::is_same_v<F, float>) return LoadFloat(out, j, err);
  else if constexpr (std::is_same_v<F, std::string>) return LoadText(out, j, err);
  else if constexpr (std::is_same_v<F, glm::vec2>) return LoadVec2(out, j, err);
  else if constexpr (std::is_same_v<F, glm::vec3>) return LoadVec3(out, j, err);
  else if constexpr (std::is_same_v<F, glm::vec4>) return LoadColor(out, j, err);
  else if constexpr (IsReflectedEnum<F>::value) {
    int v = 0;
    if (!LoadEnum(v, EnumTraits<F>::Info(), j, err)) return false;
    out = static_cast<F>(v);
    return true;
  } else if constexpr (std::is_same_v<F, ObjectRef>) return LoadObject(out, j, ctx, err);
  else if constexpr (IsRef<F>::value) {
    using C = typename IsRef<F>::Type;
    ComponentValue cv;
    if (!LoadComponent(cv, C::StaticType(), j, ctx, err)) return false;
    out = F{};
    out.owner = cv.owner;
    out.ptr = dynamic_cast<C*>(cv.ptr);
    return true;
  } else if constexpr (IsAsset<F>::value) {
    using A = typename IsAsset<F>::Type;
    AssetValue av;
    if (!LoadAsset(av, typeid(A), j, ctx, err)) return false;
    out.path = av.path;
    out.ptr = std::static_pointer_cast<A>(av.ptr);
    return true;
  }
}

template <class F>
Value ToValue(const F& v) {
  if constexpr (IsReflectedEnum<F>::value) return EnumValue{&EnumTraits<F>::Info(), static_cast<int>(v)};
  else if constexpr (IsRef<F>::value) return ComponentValue{v.ptr, v.owner};
  else if constexpr (IsAsset<F>::value) return AssetValue{v.path, v.ptr};
  else return Value{v};
}

template <class F>
bool FromValue(F& out, const Value& v) {
  if constexpr (std::is_same_v<F, bool>) {
    if (auto* b = std::get_if<bool>(&v)) { out = *b; return true; }
    double d;
    if (ToNumber(v, d)) { out = d != 0.0; return true; }
    return false;
  } else if constexpr (std::is_same_v<F, int> || std::is_same_v<F, float>) {
    double d;
    // A value the field's type cannot hold is refused, not wrapped or cast into nonsense.
    if (!ToNumber(v, d) || !FitsNumber<F>(d)) return false;
    out = static_cast<F>(d);
    return true;
  } else if constexpr (IsReflectedEnum<F>::value) {
    if (auto* e = std::get_if<EnumValue>(&v)) { out = static_cast<F>(e->value); return true; }
    if (auto* s = std::get_if<std::string>(&v)) {
      int i = EnumTraits<F>::Info().Find(*s);
      if (i < 0) return false;
      out = static_cast<F>(i);
      return true;
    }
    return false;
  } else if constexpr (IsRef<F>::value) {
    using C = typename IsRef<F>::Type;
    if (auto* c = std::get_if<ComponentValue>(&v)) { out = F{}; out.owner = c->owner; out.ptr = dynamic_cast<C*>(c->ptr); return true; }
    if (std::holds_alternative<std::monostate>(v)) { out = F{}; return true; }
    return false;
  } else if constexpr (IsAsset<F>::value) {
    return false;  // assets are wired by scenes only
  } else if constexpr (std::is_same_v<F, ObjectRef>) {
    if (auto* o = std::get_if<ObjectRef>(&v)) { out = *o; return true; }
    if (std::holds_alternative<std::monostate>(v)) { out = ObjectRef{}; return true; }
    return false;
  } else {
    if (auto* x = std::get_if<F>(&v)) { out = *x; return true; }
    return false;
  }
}

template <class F>
void FillKind(FieldInfo& fi) {
  fi.kind = KindOf<F>();
  if constexpr (IsReflectedEnum<F>::value) fi.enumInfo = &EnumTraits<F>::Info();
  if constexpr (IsRef<F>::value) fi.componentTypeFn = [] () -> const TypeInfo& { return IsRef<F>::Type::StaticType(); };
}

}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// A member field; F is a supported scalar or a std::vector of one.
  template <class F>
  FieldInfo& Field(const char* name, F T::*member) {
    return Property<F>(
        name, [member](const T& c) -> F { return c.*member; },
        [member](T& c, const F& v) { c.*member = v; });
  }

  /// A field reached through a getter and a setter (setter may be empty: read-only).
  template <class F>
  FieldInfo& Property(const char* name, std::function<F(const T&)> getter, std::function<void(T&, const F&)> setter) {
    FieldInfo fi;
    fi.name = name;
    fi.readOnly = !setter;
    if constexpr (detail::IsVector<F>::value) {
      using E = typename detail::IsVector<F>::Elem;
      fi.isArray = true;
      detail::FillKind<E>(fi);
      fi.load = [getter, setter](Component* c, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
        if (!detail::IsArray(j)) { err = "expected an array"; return false; }
        F values(detail::ArraySize(j));
        for (size_t i = 0; i < values.size(); ++i) {
          E e{};
          if (!detail::LoadOne<E>(e, detail::ArrayAt(j, i), ctx, err)) { err = "[" + std::to_string(i) + "]: " + err; return false; }
          values[i] = std::move(e);
        }
        if (c && setter) setter(static_cast<T&>(*c), values);
        return true;
      };
      fi.get = [getter](const Component& c, int index) -> Value {
        F v = getter(static_cast<const T&>(c));
        if (index < 0 || index >= static_cast<int>(v.size())) return std::monostate{};
        return detail::ToValue<E>(v[index]);
      };
      fi.size = [getter](const Component& c) { return static_cast<int>(getter(static_cast<const T&>(c)).size()); };
      fi.set = [getter, setter](Component& c, int index, const Value& v) {
        if (!setter) return false;
        F all = getter(static_cast<const T&>(c));
        if (index < 0 || index >= static_cast<int>(all.size())) return false;
        if (!detail::FromValue<E>(all[index], v)) return false;
        setter(static_cast<T&>(c), all);
        return true;
      };
    } else {
      detail::FillKind<F>(fi);
      fi.load = [setter](Component* c, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
        F v{};
        if (!detail::LoadOne<F>(v, j, ctx, err)) return false;
        if (c && setter) setter(static_cast<T&>(*c), v);
        return true;
      };
      fi.get = [getter](const Component& c, int) -> Value { return detail::ToValue<F>(getter(static_cast<const T&>(c))); };
      fi.size = [](const Component&) { return -1; };
      fi.set = [setter](Component& c, int, const Value& v) {
        if (!setter) return false;
        F x{};
        if (!detail::FromValue<F>(x, v)) return false;
        setter(static_cast<T&>(c), x);
        return true;
      };
    }
    info_.fields.push_back(std::move(fi));
    return info_.fields.back();
  }

  void Op(const char* name, void (T::*fn)()) {
    info_.ops.push_back({name, ArgKind::None, [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }});
  }
  void Op(const char* name, void (T::*fn)(int)) {
    info_.ops.push_back({name, ArgKind::Int, [fn](Component& c, const Value& v) {
                           int x = 0;
                           detail::FromValue<int>(x, v);
                           (static_cast<T&>(c).*fn)(x);
                         }});
  }
  void Op(const char* name, void (T::*fn)(float)) {
    info_.ops.push_back({name, ArgKind::Float, [fn](Component& c, const Value& v) {
                           float x = 0;
                           detail::FromValue<float>(x, v);
                           (static_cast<T&>(c).*fn)(x);
                         }});
  }
  void Op(const char* name, void (T::*fn)(const std::string&)) {
    info_.ops.push_back({name, ArgKind::Text, [fn](Component& c, const Value& v) {
                           const std::string* s = std::get_if<std::string>(&v);
                           (static_cast<T&>(c).*fn)(s ? *s : ToString(v));
                         }});
  }
  /// Start and update order against other types (lower first, default 0).
  void Order(int order) { info_.executionOrder = order; }
  /// A load-time check of the scene's fields together (see PlanCheck).
  void Check(PlanCheck check) { info_.checkPlan = std::move(check); }
  /// Declares a reflected base type (its fields and operations are inherited).
  template <class B>
  void Base() {
    const TypeInfo& b = B::StaticType();
    info_.base = &b;
    info_.fields.insert(info_.fields.begin(), b.fields.begin(), b.fields.end());
    info_.ops.insert(info_.ops.begin(), b.ops.begin(), b.ops.end());
    if (!info_.checkPlan) info_.checkPlan = b.checkPlan;
  }

 private:
  TypeInfo& info_;
};

/// Builds, registers and returns T's table (used by ENG_DEFINE_COMPONENT).
template <class T>
const TypeInfo& BuildType(const char* name) {
  auto* info = new TypeInfo();  // lives for the program, like the type itself
  info->name = name;
  if constexpr (!std::is_abstract_v<T>) info->create = [] { return std::unique_ptr<Component>(new T()); };
  TypeBuilder<T> b(*info);
  T::Reflect(b);
  TypeRegistry::Add(*info);
  return *info;
}

}  // namespace eng

/// Reflects an enum whose values are 0, 1, 2, ... in the order named. Use at global scope.
#define ENG_ENUM(E, ...)                                              \
  template <>                                                         \
  struct eng::EnumTraits<E> {                                         \
    static const ::eng::EnumInfo& Info() {                            \
      static const ::eng::EnumInfo info{#E, {__VA_ARGS__}};           \
      return info;                                                    \
    }                                                                 \
  };
