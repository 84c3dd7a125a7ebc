// The world's shapes and Bullet objects: a collider's shape, the follower object of a collider
// that no body carries, and a rigid body's Bullet settings.
#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng::physics {

namespace {

constexpr float kAngularDrag = 0.05f;
constexpr float kMinExtent = 1.0e-3f;

// Bullet damps by (1 - d)^dt; a game engine's drag shrinks velocity by 1 / (1 + drag * dt) per
// step. Same effect at the fixed step.
float BulletDamping(float drag) {
  // Solving (1 - d)^dt = 1 / (1 + drag * dt) for d gives the formula below. With a drag of 1 and a
  // step of 0.02, d is 1 - 1.02^-50, about 0.63. Zero or negative drag means no damping.
  if (drag <= 0.0f) return 0.0f;
  const double dt = Physics::kFixedStep;
  return static_cast<float>(1.0 - std::pow(1.0 + drag * dt, -1.0 / dt));
}

}  // namespace

btEmptyShape* EmptyShape() {
  static btEmptyShape* shape = new btEmptyShape();  // shared by bodies without a collider
  return shape;
}

// A follower uses the bare child shape, so the collider's center has to be part of its pose.
btTransform World::FollowerPose(const Collider& c) { return PoseOf(c.GetObject()) * c.state_->offset; }

// A body's origin stays at its object, so an off-center collider needs the compound that shifts
// the child; a centered one has no compound and hands over the child itself.
btCollisionShape* World::BodyShape(const Collider& c) {
  const ColliderState& s = *c.state_;
  return s.shape ? static_cast<btCollisionShape*>(s.shape.get()) : s.child.get();
}

// Sizes use the absolute world scale and a lower bound of kMinExtent, so mirrored, flat or
// zero-sized colliders still get a valid shape.
void World::BuildShape(Collider& c) {
  ColliderState& s = *c.state_;
  const Collider::ShapeDesc d = c.Describe();
  const glm::vec3 signedScale = c.GetObject().LossyScale();
  const glm::vec3 scale = glm::abs(signedScale);
  auto axisScale = [&](int axis) { return scale[std::clamp(axis, 0, 2)]; };
  auto crossScale = [&](int axis) {
    const int a = std::clamp(axis, 0, 2);
    return std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
  };

  std::unique_ptr<btCollisionShape> child;
  switch (d.kind) {
    case Collider::ShapeDesc::Kind::Sphere: {
      // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) becomes
      // 1.5.
      const float r = std::max(std::abs(d.radius) * std::max({scale.x, scale.y, scale.z}), kMinExtent);
      child = std::make_unique<btSphereShape>(r);
      break;
    }
    case Collider::ShapeDesc::Kind::Box: {
      const glm::vec3 half = glm::max(glm::abs(d.size) * scale * 0.5f, glm::vec3(kMinExtent));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // The margin sits inside the box; thin boxes need a thinner one to keep their size.
      const float thinnest = std::min({half.x, half.y, half.z});
      if (thinnest < 2.0f * box->getMargin()) box->setMargin(thinnest * 0.5f);
      child = std::move(box);
      break;
    }
    case Collider::ShapeDesc::Kind::Capsule: {
      const float r = std::max(std::abs(d.radius) * crossScale(d.direction), kMinExtent);
      const float h = std::abs(d.height) * axisScale(d.direction);
      // Bullet's capsule height excludes the caps: height 2 with radius 0.5 leaves 1. A height
      // below two radii leaves 0, which is a sphere.
      const float mid = std::max(h - 2.0f * r, 0.0f);
      switch (std::clamp(d.direction, 0, 2)) {
        case 0: child = std::make_unique<btCapsuleShapeX>(r, mid); break;
        case 2: child = std::make_unique<btCapsuleShapeZ>(r, mid); break;
        default: child = std::make_unique<btCapsuleShape>(r, mid); break;
      }
      break;
    }
    case Collider::ShapeDesc::Kind::Cylinder: {
      const int axis = std::clamp(d.direction, 0, 2);
      const float r = std::max(std::abs(d.radius) * crossScale(axis), kMinExtent);
      const float halfH = std::max(std::abs(d.height) * axisScale(axis) * 0.5f, kMinExtent);
      btVector3 half(r, r, r);
      half[axis] = halfH;
      std::unique_ptr<btCylinderShape> cyl;
      switch (axis) {
        case 0: cyl = std::make_unique<btCylinderShapeX>(half); break;
        case 2: cyl = std::make_unique<btCylinderShapeZ>(half); break;
        default: cyl = std::make_unique<btCylinderShape>(half); break;
      }
      const float thinnest = std::min(r, halfH);
      if (thinnest < 2.0f * cyl->getMargin()) cyl->setMargin(thinnest * 0.5f);
      child = std::move(cyl);
      break;
    }
  }

  btTransform offset;
  offset.setIdentity();
  // The center keeps the sign of the scale: x = 1 at scale -2 lands at -2, on the mirrored side.
  offset.setOrigin(ToBt(d.center * signedScale));
  std::unique_ptr<btCompoundShape> compound;
  if (d.center * signedScale != glm::vec3(0.0f)) {
    compound = std::make_unique<btCompoundShape>(false, 1);
    // The compound does not own its child; s.child must live as long as s.shape.
    compound->addChildShape(offset, child.get());
  }

  // Bullet objects still pointing at the old shape are re-pointed by the caller.
  s.shape = std::move(compound);
  s.child = std::move(child);
  s.offset = offset;
  // SyncPoses compares the object's absolute scale with this to decide when to call Reshape.
  s.builtScale = scale;
  if (s.own) s.own->setCollisionShape(s.child.get());
}

void World::Reshape(Collider& c) {
  ColliderState& s = *c.state_;
  // Read before removal, because RemoveFollower clears the flag.
  const bool follower = s.ownInWorld;
  Rigidbody* host = s.host;
  // Out of the world while the shape is swapped: the broadphase and the cached contact
  // algorithms must not see the old shape again.
  if (follower) RemoveFollower(c);
  if (host) RemoveBody(*host);
  BuildShape(c);
  if (follower) AddFollower(c);
  if (host) {
    // Must come after BuildShape, since it takes both the shape pointer and the inertia from the
    // new child.
    ConfigureBody(*host);
    AddBody(*host);
  }
}

void World::AddFollower(Collider& c) {
  ColliderState& s = *c.state_;
  if (s.ownInWorld) return;
  if (!s.own) s.own = std::make_unique<btCollisionObject>();
  btCollisionObject& co = *s.own;
  co.setCollisionShape(s.child.get());
  co.setUserPointer(&c);
  // Kinematic: the object's pose drives it, and contacts do not push it.
  int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
  if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  co.setCollisionFlags(flags);
  co.forceActivationState(DISABLE_DEACTIVATION);
  // The pose is set before the object is added, because the broadphase box is computed from it on
  // insertion.
  co.setWorldTransform(FollowerPose(c));
  world_.addCollisionObject(&co, kGroup, kMask);
  s.ownInWorld = true;
  // Marks this pose as already synced, so SyncPoses skips it until the object moves again.
  s.seenPose = c.GetObject().PoseVersion();
}

// The Bullet object itself is kept for AddFollower to reuse.
void World::RemoveFollower(Collider& c) {
  ColliderState& s = *c.state_;
  if (!s.ownInWorld) return;
  world_.removeCollisionObject(s.own.get());
  s.ownInWorld = false;
}

// Call this only while the body is out of the world: Bullet sorts bodies by their static and
// kinematic flags when they are added. Callers follow with AddBody.
void World::ConfigureBody(Rigidbody& r) {
  BodyState& s = *r.state_;
  btRigidBody& b = *s.body;
  Collider* c = s.carried;
  b.setCollisionShape(c ? BodyShape(*c) : EmptyShape());
  b.setUserPointer(c);

  // Cleared first, so a body that stops being kinematic or a trigger does not keep the old flag.
  int flags = b.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (r.IsKinematic()) {
    b.setMassProps(0.0f, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    // Zero mass would make Bullet treat a dynamic body as static.
    const float mass = std::max(r.Mass(), 1.0e-7f);
    btVector3 inertia(0, 0, 0);
    // Taken from the child about its own center, so the collider's offset does not enter. With no
    // collider the inertia stays zero, which Bullet treats as unturnable by torque.
    if (c) c->state_->child->calculateLocalInertia(mass, inertia);
    b.setMassProps(mass, inertia);
  }
  if (c && c->IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  b.setCollisionFlags(flags);  // after setMassProps, which marks a massless body static
  const float turn = r.FreezeRotation() ? 0.0f : 1.0f;
  b.setAngularFactor(btVector3(turn, turn, turn));
  const glm::bvec3 frozen = r.FreezePosition();
  b.setLinearFactor(btVector3(frozen.x ? 0.0f : 1.0f, frozen.y ? 0.0f : 1.0f, frozen.z ? 0.0f : 1.0f));
  b.setDamping(BulletDamping(r.Drag()), BulletDamping(kAngularDrag));
  b.updateInertiaTensor();
  // The body never falls asleep, so later forces or moves need no wake-up call.
  b.forceActivationState(DISABLE_DEACTIVATION);
}

// Does nothing for a body already in the world or not registered. The pose comes from the object,
// while the velocity left in the Bullet body carries on.
void World::AddBody(Rigidbody& r) {
  BodyState& s = *r.state_;
  if (s.inWorld || !s.registered) return;
  btRigidBody& b = *s.body;
  const btTransform pose = PoseOf(r.GetObject());
  b.setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from the gap between this pose and the current one;
  // making them equal avoids a false velocity on re-entry.
  b.setInterpolationWorldTransform(pose);
  b.setInterpolationLinearVelocity(b.getLinearVelocity());
  b.setInterpolationAngularVelocity(b.getAngularVelocity());
  world_.addRigidBody(&b, kGroup, kMask);
  s.inWorld = true;
  ApplyGravity(r);  // addRigidBody has just reset it to the world's
  // WriteBack compares against this, so a body that has not moved does not touch its object.
  s.lastWritten = pose;
  s.seenPose = r.GetObject().PoseVersion();
}

void World::RemoveBody(Rigidbody& r) {
  BodyState& s = *r.state_;
  if (!s.inWorld) return;
  world_.removeRigidBody(s.body.get());
  s.inWorld = false;
}

// Bullet stores gravity as a force scaled by the current mass, so this has to run again after a
// mass change; AddBody takes care of that. The flag keeps the world's own gravity from being
// applied to bodies that opted out.
void World::ApplyGravity(Rigidbody& r) {
  btRigidBody& b = *r.state_->body;
  const bool on = r.UseGravity() && !r.IsKinematic();
  int flags = b.getFlags();
  b.setFlags(on ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY));
  b.setGravity(on ? kGravity : btVector3(0, 0, 0));
}

}  // namespace eng::physics
