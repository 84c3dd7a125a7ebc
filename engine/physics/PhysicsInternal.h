#pragma once
// Private to engine/physics: what the world's pieces (PhysicsWorld, PhysicsShapes, PhysicsPairs,
// PhysicsQueries) share: conversions between glm and Bullet, the one filter group, gravity.
#include <memory>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace eng::physics {

// Every object is in one group and meets every group: the default filters never pair a
// kinematic follower with a static one, and triggers and followers must meet.
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;

inline const btVector3 kGravity(0.0f, -9.81f, 0.0f);

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

inline btTransform PoseOf(const Object& o) { return btTransform(ToBt(o.Rotation()), ToBt(o.Position())); }

inline Collider* OwnerOf(const btCollisionObject* co) {
  return co ? static_cast<Collider*>(co->getUserPointer()) : nullptr;
}

inline bool CarriedByDynamicBody(const Collider* c) {
  const Rigidbody* host = c->AttachedRigidbody();
  return host && !host->IsKinematic();
}

/// The shape of bodies that carry no collider (PhysicsShapes.cpp).
btEmptyShape* EmptyShape();
/// The world's broadphase pair filter (PhysicsPairs.cpp).
std::unique_ptr<btOverlapFilterCallback> MakePairFilter();

}  // namespace eng::physics
