// The world's queries: ray casts.
#include <algorithm>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng::physics {

namespace {

// Unlimited rays stop here: far beyond any scene, near enough for single precision.
constexpr float kFarRay = 1.0e5f;

// Adds two rules to Bullet's closest-hit test: colliderless bodies are skipped, and triggers count
// only when asked for.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, bool triggers)
      : ClosestRayResultCallback(from, to), hitTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // A body without a collider has a null user pointer. Rejecting it here lets the ray go on to
    // whatever lies behind it.
    if (!OwnerOf(co)) return false;
    return hitTriggers || !(co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  bool hitTriggers;
};

}  // namespace

bool World::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, bool hitTriggers,
                    RaycastHit& hit) {
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN fails too; hit is left untouched on every false
  // return.
  if (!(len > 1.0e-12f) || !(maxDistance > 0.0f)) return false;
  SyncPoses();  // what code moved this frame is where the ray looks
  const float reach = std::min(maxDistance, kFarRay);
  const glm::vec3 dir = direction / len;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * reach);
  RayCallback cb(from, to, hitTriggers);
  world_.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  Collider* c = OwnerOf(cb.m_collisionObject);
  if (!c) return false;
  hit.point = ToGlm(cb.m_hitPointWorld);
  const glm::vec3 normal = ToGlm(cb.m_hitNormalWorld);
  // A zero normal is passed through, since normalizing it would divide by zero.
  hit.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
  // The fraction runs along the capped segment, not maxDistance: a reach of 50 and a fraction of
  // 0.25 give 12.5.
  hit.distance = cb.m_closestHitFraction * reach;
  hit.object = &c->GetObject();
  hit.collider = c;
  return true;
}

}  // namespace eng::physics
