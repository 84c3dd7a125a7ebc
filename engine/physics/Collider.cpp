/*
 * Turns collider components into calls on the one physics World, which does the actual shape and
 * overlap work. Setters store a field and then notify the World; Describe gives it the current
 * fields as a ShapeDesc. Enabling and disabling bring a collider in and out, and the destructor
 * makes the World forget it. Reflection goes through the same setters, so loaded values take the
 * same path as changes at run time.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsWorld.h"

namespace eng {

ENG_DEFINE_COMPONENT(Collider, "Collider")
ENG_DEFINE_COMPONENT(SphereCollider, "SphereCollider")
ENG_DEFINE_COMPONENT(BoxCollider, "BoxCollider")
ENG_DEFINE_COMPONENT(CapsuleCollider, "CapsuleCollider")
ENG_DEFINE_COMPONENT(CylinderCollider, "CylinderCollider")

// --- Collider ---

void Collider::Reflect(TypeBuilder<Collider>& b) {
  b.Property<bool>(
      "isTrigger", [](const Collider& c) { return c.IsTrigger(); }, [](Collider& c, const bool& v) { c.SetTrigger(v); });
}

// The state exists from construction on, so AttachedRigidbody can read it before the collider is
// ever enabled.
Collider::Collider() : state_(std::make_unique<physics::ColliderState>()) {}

// Forget runs while state_ is still alive, as members go after this body. The derived shape is
// already gone by then, so Describe must not be called from there.
Collider::~Collider() { physics::World::Get().Forget(*this); }

void Collider::SetTrigger(bool on) {
  // Setting the same value again does not reach the World. The field changes before the call, so
  // the World sees the new value.
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  physics::World::Get().TriggerChanged(*this);
}

Rigidbody* Collider::AttachedRigidbody() const { return state_->host; }

// Setters call this after storing and without comparing, so setting an equal value also notifies
// the World.
void Collider::ShapeChanged() { physics::World::Get().ShapeChanged(*this); }

// Fields not set here keep their ShapeDesc defaults: a sphere still carries height 2 and size 1,
// so readers must go by kind.
Collider::ShapeDesc Collider::Shape(ShapeDesc::Kind kind) const {
  ShapeDesc d;
  d.kind = kind;
  d.center = center_;
  return d;
}

void Collider::OnEnable() { physics::World::Get().Enable(*this); }
void Collider::OnDisable() { physics::World::Get().Disable(*this); }
// Destruction leaves the World by the same call as disabling; Forget follows later, from the
// destructor.
void Collider::OnDestroy() { physics::World::Get().Disable(*this); }

// --- Shapes ---

namespace {
// Reflects the fields every shape with a center shares.
template <class T>
void CenterField(TypeBuilder<T>& b) {
  b.template Property<glm::vec3>(
      "center", [](const T& c) { return c.Center(); }, [](T& c, const glm::vec3& v) { c.SetCenter(v); });
}
template <class T>
void RoundFields(TypeBuilder<T>& b) {
  // Each setter notifies the World by itself, so loading radius, height, direction and center
  // makes four notifications.
  b.template Property<float>("radius", [](const T& c) { return c.Radius(); }, [](T& c, const float& v) { c.SetRadius(v); });
  b.template Property<float>("height", [](const T& c) { return c.Height(); }, [](T& c, const float& v) { c.SetHeight(v); });
  b.template Property<int>(
      "direction", [](const T& c) { return c.Direction(); }, [](T& c, const int& v) { c.SetDirection(v); });
  CenterField(b);
}
}  // namespace

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& b) {
  b.Base<Collider>();
  b.Property<float>(
      "radius", [](const SphereCollider& c) { return c.Radius(); }, [](SphereCollider& c, const float& v) { c.SetRadius(v); });
  CenterField(b);
}
Collider::ShapeDesc SphereCollider::Describe() const {
  ShapeDesc d = Shape(ShapeDesc::Kind::Sphere);
  d.radius = radius_;
  return d;
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& b) {
  b.Base<Collider>();
  b.Property<glm::vec3>(
      "size", [](const BoxCollider& c) { return c.Size(); }, [](BoxCollider& c, const glm::vec3& v) { c.SetSize(v); });
  CenterField(b);
}
Collider::ShapeDesc BoxCollider::Describe() const {
  ShapeDesc d = Shape(ShapeDesc::Kind::Box);
  d.size = size_;
  return d;
}

Collider::ShapeDesc RoundCollider::DescribeAs(ShapeDesc::Kind kind) const {
  ShapeDesc d = Shape(kind);
  d.radius = radius_;
  d.height = height_;
  d.direction = direction_;
  return d;
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& b) {
  // Names Collider as the base, since RoundCollider has no component declaration of its own; its
  // fields come in through RoundFields.
  b.Base<Collider>();
  RoundFields(b);
}

void CylinderCollider::Reflect(TypeBuilder<CylinderCollider>& b) {
  b.Base<Collider>();
  RoundFields(b);
}

}  // namespace eng
