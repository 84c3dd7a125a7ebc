#pragma once
// Colliders: the shape of an object for contacts, trigger volumes and ray casts. A collider
// whose object has no Rigidbody is a kinematic follower: it keeps to its object's world pose
// (a box riding a turning parent turns with it) and never moves by itself. Every shape scales
// with its object's lossy scale, also when the scale changes at run time.
//
// Reported events (after each fixed step, to the live components of both objects):
//   OnTriggerEnter / OnTriggerExit      while either collider is a trigger volume: the two overlap
//   OnCollisionEnter / OnCollisionExit  both solid and at least one carried by a dynamic Rigidbody:
//                                       begins when they overlap or the solver pushes on them (a
//                                       glancing touch within the contact margin included), ends
//                                       when they are more than the margin apart
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace eng {

class Rigidbody;

namespace physics {
struct ColliderState;
class World;
}  // namespace physics

/// The common part of every collider (not added on its own).
class Collider : public Component {
  ENG_COMPONENT(Collider)
 public:
  ~Collider() override;

  /// "isTrigger": a trigger volume lets everything pass and reports enter/exit instead of
  /// contacts. Can change at any time; overlaps carry on as the other kind of event.
  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool on);

  /// The Rigidbody that carries this collider, or nullptr for a kinematic follower.
  Rigidbody* AttachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// The shape as the world builds it (object space, before the object's scale).
  struct ShapeDesc {
    enum class Kind { Sphere, Box, Capsule, Cylinder } kind = Kind::Sphere;
    glm::vec3 center{0.0f};
    float radius = 0.5f;          ///< sphere, capsule, cylinder
    float height = 2.0f;          ///< capsule (end to end), cylinder
    int direction = 1;            ///< capsule, cylinder: axis 0 = x, 1 = y, 2 = z
    glm::vec3 size{1.0f};         ///< box, full edge lengths
  };
  virtual ShapeDesc Describe() const = 0;

  /// "center" of every shape, object space; default (0, 0, 0).
  const glm::vec3& Center() const { return center_; }
  void SetCenter(const glm::vec3& c) { center_ = c; ShapeChanged(); }

 protected:
  Collider();
  /// Call when a shape field changes: the world rebuilds the shape.
  void ShapeChanged();
  /// The shape's kind and center; the rest is the shape's own.
  ShapeDesc Shape(ShapeDesc::Kind kind) const;

 private:
  friend class physics::World;
  bool isTrigger_ = false;
  glm::vec3 center_{0.0f};
  std::unique_ptr<physics::ColliderState> state_;
};

/// A sphere; "radius" (default 0.5) scales with the largest axis of the lossy scale.
class SphereCollider : public Collider {
  ENG_COMPONENT(SphereCollider)
 public:
  ShapeDesc Describe() const override;
  float Radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; ShapeChanged(); }

 private:
  float radius_ = 0.5f;
};

/// A box; "size" is the full edge lengths, default (1, 1, 1).
class BoxCollider : public Collider {
  ENG_COMPONENT(BoxCollider)
 public:
  ShapeDesc Describe() const override;
  const glm::vec3& Size() const { return size_; }
  void SetSize(const glm::vec3& s) { size_ = s; ShapeChanged(); }

 private:
  glm::vec3 size_{1.0f};
};

/// What a capsule and a cylinder share: an axis "direction" (0 = x, 1 = y default, 2 = z),
/// "radius" 0.5, "height" 2 (end to end) and "center" in object space.
class RoundCollider : public Collider {
 public:
  float Radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; ShapeChanged(); }
  float Height() const { return height_; }
  void SetHeight(float h) { height_ = h; ShapeChanged(); }
  int Direction() const { return direction_; }
  void SetDirection(int axis) { direction_ = axis; ShapeChanged(); }

 protected:
  ShapeDesc DescribeAs(ShapeDesc::Kind kind) const;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

/// A capsule (height at least twice the radius).
class CapsuleCollider : public RoundCollider {
  ENG_COMPONENT(CapsuleCollider)
 public:
  ShapeDesc Describe() const override { return DescribeAs(ShapeDesc::Kind::Capsule); }
};

/// A solid cylinder (the turning road drum).
class CylinderCollider : public RoundCollider {
  ENG_COMPONENT(CylinderCollider)
 public:
  ShapeDesc Describe() const override { return DescribeAs(ShapeDesc::Kind::Cylinder); }
};

}  // namespace eng
