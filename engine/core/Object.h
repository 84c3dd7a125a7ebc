#pragma once
// Objects of a scene: a name, an active flag, a layer name, a transform, children and
// components. Objects live in one table with generations (see Handle.h); the Scene creates and
// destroys them.
//
// Space: +x right, +y up, +z forward (left-handed, as the game's numbers are written). Rotations
// are quaternions; Euler helpers are in degrees, applied Z first, then X, then Y.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Layer.h"

namespace eng {

class Component;
class Scene;
struct TypeInfo;
struct TemplatePlan;

/// Euler angles in degrees (applied Z, X, Y) to a quaternion, and back (x, y in [0, 360)).
glm::quat QuatFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);

class Object {
 public:
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // --- Identity ---
  ObjectId Id() const { return id_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  /// The collision layer (Layers: "Default" unless set); compare ids, not names.
  LayerId Layer() const { return layer_; }
  void SetLayer(LayerId layer) { layer_ = layer; }
  /// The collision layer's name.
  const std::string& LayerName() const { return Layers::Name(layer_); }
  Scene& GetScene() const { return *scene_; }
  /// True for the hidden prototype of a template (never updated, only copied).
  bool IsTemplate() const { return isTemplate_; }
  /// The template this object was made from, or nullptr.
  const TemplatePlan* Plan() const { return plan_; }
  /// True once Destroy has been asked for (it may still be alive until the end of the frame).
  bool IsDestroying() const { return destroying_; }

  // --- Activation ---
  bool ActiveSelf() const { return activeSelf_; }
  /// Active itself and every ancestor active.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Switches the object on or off; components below get enable/disable as their
  /// effective activation changes (awake first, the first time).
  void SetActive(bool active);

  // --- Components ---
  template <class T>
  T* AddComponent();
  Component* AddComponent(const TypeInfo& type);
  /// First component of exactly type T (or derived), nullptr when none.
  template <class T>
  T* GetComponent() const;
  Component* GetComponent(const TypeInfo& type) const;
  /// First component of type T on this object or below it (active or not).
  template <class T>
  T* GetComponentInChildren() const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // --- Hierarchy ---
  Object* Parent() const { return parent_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Object* Child(int index) const { return children_.at(index); }
  const std::vector<Object*>& Children() const { return children_; }
  /// Child (or deeper, "A/B/C") by name; nullptr when none.
  Object* Find(std::string_view path) const;
  /// Re-parents; keepWorld keeps the world pose (position, rotation and, as far as it can,
  /// scale). nullptr makes it a root of its scene.
  void SetParent(Object* parent, bool keepWorld = true);
  /// Path from the scene root, "A/B/C".
  std::string Path() const;

  // --- Transform: local ---
  const glm::vec3& LocalPosition() const { return localPosition_; }
  const glm::quat& LocalRotation() const { return localRotation_; }
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  glm::vec3 LocalEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

  // --- Transform: world ---
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  /// Lossy world scale (product of local scales).
  glm::vec3 LossyScale() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  glm::vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  void SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  /// World axes of the object: rotation applied to +x, +y, +z.
  glm::vec3 Right() const;
  glm::vec3 Up() const;
  glm::vec3 Forward() const;
  /// Local-to-world matrix (translation, rotation, scale of every ancestor).
  glm::mat4 LocalToWorld() const;
  glm::mat4 WorldToLocal() const;

  /// Bumped on every change of this object's or an ancestor's pose; physics uses it to see
  /// what code or tweens moved.
  uint64_t PoseVersion() const;

 private:
  friend class Scene;
  Object(Scene* scene, ObjectId id, std::string name);
  void UpdateActiveInHierarchy(bool parentActive);
  void TouchPose() { poseVersion_ = NextPoseStamp(); }
  static uint64_t NextPoseStamp();

  Scene* scene_;
  ObjectId id_;
  std::string name_;
  LayerId layer_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool destroying_ = false;
  const TemplatePlan* plan_ = nullptr;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  uint64_t poseVersion_ = 1;
  size_t ownedIndex_ = 0;
};

}  // namespace eng

#include "engine/core/Component.h"

namespace eng {

template <class T>
T* Object::AddComponent() {
  return static_cast<T*>(AddComponent(T::StaticType()));
}

template <class T>
T* Object::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* Object::GetComponentInChildren() const {
  if (auto* t = GetComponent<T>()) return t;
  for (Object* child : children_)
    if (auto* t = child->GetComponentInChildren<T>()) return t;
  return nullptr;
}

template <class T>
Ref<T>::Ref(T* c) : owner(c ? c->GetObject().Id() : ObjectId{}), ptr(c) {}

template <class T>
T* Ref<T>::Get() const {
  if (!ptr) return nullptr;
  ObjectRef r;
  r.id = owner;
  return r.Get() ? ptr : nullptr;
}

}  // namespace eng
