/*
 * Keeps a body's settings in the component and its motion in the Bullet body held by state_. A
 * setter stores its value before it notifies physics::World, because the call passes only the
 * component and not the new value. Velocities go straight to and from Bullet, while forces are
 * only summed here. The enable and disable callbacks register the body with that same World and
 * take it out.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsWorld.h"

namespace eng {

ENG_DEFINE_COMPONENT(Rigidbody, "Rigidbody")

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& b) {
  b.Property<float>("mass", [](const Rigidbody& r) { return r.Mass(); }, [](Rigidbody& r, const float& v) { r.SetMass(v); });
  b.Property<float>("drag", [](const Rigidbody& r) { return r.Drag(); }, [](Rigidbody& r, const float& v) { r.SetDrag(v); });
  b.Property<bool>(
      "useGravity", [](const Rigidbody& r) { return r.UseGravity(); },
      [](Rigidbody& r, const bool& v) { r.SetUseGravity(v); });
  b.Property<bool>(
      "isKinematic", [](const Rigidbody& r) { return r.IsKinematic(); },
      [](Rigidbody& r, const bool& v) { r.SetKinematic(v); });
  b.Property<bool>(
      "freezeRotation", [](const Rigidbody& r) { return r.FreezeRotation(); },
      [](Rigidbody& r, const bool& v) { r.SetFreezeRotation(v); });
  // Each axis is its own property over one vector, so the setter copies the other two axes back:
  // setting X to true on (false, true, false) gives (true, true, false).
  b.Property<bool>(
      "freezePositionX", [](const Rigidbody& r) { return r.FreezePosition().x; },
      [](Rigidbody& r, const bool& v) { r.SetFreezePosition({v, r.FreezePosition().y, r.FreezePosition().z}); });
  b.Property<bool>(
      "freezePositionY", [](const Rigidbody& r) { return r.FreezePosition().y; },
      [](Rigidbody& r, const bool& v) { r.SetFreezePosition({r.FreezePosition().x, v, r.FreezePosition().z}); });
  b.Property<bool>(
      "freezePositionZ", [](const Rigidbody& r) { return r.FreezePosition().z; },
      [](Rigidbody& r, const bool& v) { r.SetFreezePosition({r.FreezePosition().x, r.FreezePosition().y, v}); });
  b.Property<glm::vec3>(
      "velocity", [](const Rigidbody& r) { return r.Velocity(); },
      [](Rigidbody& r, const glm::vec3& v) { r.SetVelocity(v); });
  b.Property<glm::vec3>(
      "angularVelocity", [](const Rigidbody& r) { return r.AngularVelocity(); },
      [](Rigidbody& r, const glm::vec3& v) { r.SetAngularVelocity(v); });
}

// BodyState is only forward declared in Rigidbody.h, so the constructor and destructor must stay
// where PhysicsWorld.h completes the type.
Rigidbody::Rigidbody() : state_(std::make_unique<physics::BodyState>()) {}

// This body runs before the members are destroyed, so state_ still exists while the World lets go
// of it.
Rigidbody::~Rigidbody() { physics::World::Get().Forget(*this); }

void Rigidbody::SetMass(float mass) {
  mass_ = mass;
  SettingsChanged();
}
void Rigidbody::SetDrag(float drag) {
  drag_ = drag;
  SettingsChanged();
}
void Rigidbody::SetKinematic(bool on) {
  isKinematic_ = on;
  SettingsChanged();
}
void Rigidbody::SetFreezeRotation(bool on) {
  freezeRotation_ = on;
  SettingsChanged();
}
void Rigidbody::SetFreezePosition(glm::bvec3 axes) {
  freezePosition_ = axes;
  SettingsChanged();
}
void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  physics::World::Get().GravityChanged(*this);
}
void Rigidbody::SettingsChanged() { physics::World::Get().SettingsChanged(*this); }

glm::vec3 Rigidbody::Velocity() const {
  const btVector3& v = state_->body->getLinearVelocity();
  return {v.x(), v.y(), v.z()};
}
void Rigidbody::SetVelocity(const glm::vec3& v) { state_->body->setLinearVelocity(btVector3(v.x, v.y, v.z)); }

glm::vec3 Rigidbody::AngularVelocity() const {
  const btVector3& w = state_->body->getAngularVelocity();
  return {w.x(), w.y(), w.z()};
}
void Rigidbody::SetAngularVelocity(const glm::vec3& w) { state_->body->setAngularVelocity(btVector3(w.x, w.y, w.z)); }

// Velocity() does not change yet: adding (1, 0, 0) and then (2, 0, 0) just leaves (3, 0, 0)
// pending.
void Rigidbody::AddForce(const glm::vec3& force) { state_->pendingForce += force; }
void Rigidbody::ClearForces() { state_->pendingForce = glm::vec3(0.0f); }

void Rigidbody::OnEnable() { physics::World::Get().Enable(*this); }
void Rigidbody::OnDisable() { physics::World::Get().Disable(*this); }
// Makes the same call as OnDisable, so when both run, Disable meets a body that is already out.
void Rigidbody::OnDestroy() { physics::World::Get().Disable(*this); }

}  // namespace eng
