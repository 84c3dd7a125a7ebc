#pragma once
// Checked handles. An id carries a generation; once its object is gone the id reads as none
// instead of dangling. Zero means none.
#include <cstdint>

namespace eng {

class Object;
class Component;

/// Identifies an object; stale once the object is destroyed.
struct ObjectId {
  uint32_t index = 0;       ///< slot in the object table, 0 = none
  uint32_t generation = 0;  ///< bumped every time the slot is reused
  bool operator==(const ObjectId&) const = default;
  explicit operator bool() const { return index != 0; }
};

/// A reference to an object that reads as empty once the object is gone.
struct ObjectRef {
  ObjectId id;
  ObjectRef() = default;
  ObjectRef(const Object* obj);  // NOLINT: converting on purpose, like a pointer
  /// The object, or nullptr when it is gone or was never set.
  Object* Get() const;
  Object* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const ObjectRef& o) const { return id == o.id; }
};

/// A reference to a component of type T; empty once its object is gone.
template <class T>
struct Ref {
  ObjectId owner;
  T* ptr = nullptr;
  Ref() = default;
  Ref(T* c);  // NOLINT: converting on purpose, like a pointer
  /// The component, or nullptr when its object is gone or it was never set.
  T* Get() const;
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
};

}  // namespace eng
