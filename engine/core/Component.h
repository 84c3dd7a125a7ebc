#pragma once
// The base of every behaviour attached to an object. Lifecycle, driven by the Scene:
//   Awake      once, the first time the object is active in the hierarchy (after its fields are wired)
//   OnEnable   each time the component becomes effectively enabled (object active in hierarchy and enabled)
//   Start      once, before the component's first Update (in the frame's start phase, by execution order)
//   Update     every frame while effectively enabled
//   OnDisable  each time it stops being effectively enabled (and before OnDestroy)
//   OnDestroy  once, when its object is destroyed (only if it woke: never for template prototypes)
// Each type declares its fields and operations once (see Reflection.h) with ENG_COMPONENT.
#include <cstdint>
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Reflection.h"

namespace eng {

class Object;
struct TypeInfo;

/// What a solid contact or a trigger event reports to a component.
struct Contact {
  Object* other = nullptr;     ///< the object that carries the other collider
  Component* otherCollider = nullptr;  ///< the other collider component
};

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  /// The reflection table of the concrete type.
  virtual const TypeInfo& Type() const = 0;

  Object& GetObject() const { return *object_; }
  /// Own flag; the component acts only while this and its object's ActiveInHierarchy hold.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return live_; }

  /// Bumped every time the component stops being live (disabled, object off, destroyed);
  /// routines and pending work started before compare it to know they must end.
  uint32_t Epoch() const { return epoch_; }
  bool Started() const { return started_; }

  // --- Callbacks (override what you need) ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// A solid contact with another collider began (after the physics step): the solver pushed
  /// on the pair, or the two overlap.
  virtual void OnCollisionEnter(const Contact& contact) {}
  /// That contact ended: the two have moved apart beyond the contact margin (or one of them
  /// became a trigger volume).
  virtual void OnCollisionExit(const Contact& contact) {}
  /// Another collider entered / left a trigger volume of this object (or this object's
  /// trigger entered another's).
  virtual void OnTriggerEnter(const Contact& contact) {}
  virtual void OnTriggerExit(const Contact& contact) {}
  /// The application lost its focus (paused = true: the game stands still from now on) or
  /// got it back (false), on every live component of the current scene.
  virtual void OnApplicationPause(bool paused) {}
  /// The immediate-mode overlay is being drawn (draw phase; not in headless runs).
  virtual void OnGUI() {}

 protected:
  Component() = default;

 private:
  friend class Scene;
  friend class Object;
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  ///< OnEnable has run without a matching OnDisable
  bool destroyed_ = false;
  bool queued_ = false;  ///< waiting in the scene's start queue
  uint32_t epoch_ = 0;
  uint64_t serial_ = 0;  ///< creation order, breaks ties of execution order
};

}  // namespace eng

/// Declares the reflection hooks of a component class T; define `static void Reflect(eng::TypeBuilder<T>&)`
/// in the .cpp and put ENG_DEFINE_COMPONENT(T, "Name") there too.
#define ENG_COMPONENT(T)                                                     \
 public:                                                                     \
  static const ::eng::TypeInfo& StaticType();                                \
  const ::eng::TypeInfo& Type() const override { return StaticType(); }     \
  static void Reflect(::eng::TypeBuilder<T>& b);                             \
                                                                             \
 public:

#define ENG_DEFINE_COMPONENT(T, NAME)                                        \
  const ::eng::TypeInfo& T::StaticType() {                                   \
    static const ::eng::TypeInfo& info = ::eng::BuildType<T>(NAME);          \
    return info;                                                             \
  }
