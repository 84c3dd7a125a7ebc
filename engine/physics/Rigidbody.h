#pragma once
// A rigid body: makes the first collider on its object move under forces, gravity and
// contacts (or, when kinematic, follow its object and push others). Without a collider it
// still moves but touches nothing.
//
// A Rigidbody carries exactly one collider, the first live one on its own object; further
// colliders on that object, and colliders on its children, stay kinematic followers and
// never touch the body's own collider.
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace eng {

namespace physics {
struct BodyState;
class World;
}  // namespace physics

class Rigidbody : public Component {
  ENG_COMPONENT(Rigidbody)
 public:
  Rigidbody();
  ~Rigidbody() override;

  // --- Settings (reflected under these names) ---
  /// "mass", kilograms; default 1 (values below 1e-7 count as 1e-7).
  float Mass() const { return mass_; }
  void SetMass(float mass);
  /// "drag", linear damping per second as a game engine gives it (v shrinks by 1/(1 + drag*dt)
  /// per step); default 0.
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  /// "useGravity": world gravity acts on the body; default true. Can change at any time.
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  /// "isKinematic": the body follows its object instead of being simulated; default false.
  bool IsKinematic() const { return isKinematic_; }
  void SetKinematic(bool on);
  /// "freezeRotation": contacts and forces never turn the body; default false.
  bool FreezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool on);
  /// "freezePositionX", "freezePositionY", "freezePositionZ": forces, gravity and contacts never
  /// move the body along that world axis (code and tweens still place it); default false.
  glm::bvec3 FreezePosition() const { return freezePosition_; }
  void SetFreezePosition(glm::bvec3 axes);

  // --- Motion (reflected as properties, read from and written to the simulation) ---
  /// "velocity", world units per second.
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& v);
  /// "angularVelocity", radians per second about world axes.
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& w);

  /// Continuous force, newtons, world space: acts over exactly the next fixed step (the
  /// velocity changes by force * 0.02 / mass) and then stops. Forces added before one step
  /// add up.
  void AddForce(const glm::vec3& force);
  /// Drops the forces added since the last fixed step: the next step moves the body by its
  /// velocity alone.
  void ClearForces();

  // --- Callbacks ---
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class physics::World;
  void SettingsChanged();

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool freezeRotation_ = false;
  glm::bvec3 freezePosition_{false};
  std::unique_ptr<physics::BodyState> state_;
};

}  // namespace eng
