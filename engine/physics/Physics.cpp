/*
 * Forwards the static Physics calls to the single physics::World behind World::Get(), so callers
 * need only Physics.h and never see the world or its Bullet types. Nothing is stored here: steps,
 * leftover time and render poses all live in that one world, which every caller shares.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace eng {

void RegisterPhysicsComponents() {
  RegisterType<Rigidbody>();
  // RoundCollider is absent because it is only an abstract base without an ENG_COMPONENT of its
  // own.
  RegisterType<Collider>();
  RegisterType<SphereCollider>();
  RegisterType<BoxCollider>();
  RegisterType<CapsuleCollider>();
  RegisterType<CylinderCollider>();
}

glm::vec3 Physics::Gravity() { return {0.0f, -9.81f, 0.0f}; }

void Physics::Step(float scaledDeltaSeconds) { physics::World::Get().Step(scaledDeltaSeconds); }

// The world takes hit last, so the arguments are reordered here; both header overloads end up in
// this one.
bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      bool hitTriggers) {
  return physics::World::Get().Raycast(origin, direction, maxDistance, hitTriggers, hit);
}

void Physics::Clear() { physics::World::Get().Clear(); }

int Physics::BodyCount() { return physics::World::Get().BodyCount(); }

long long Physics::StepCount() { return physics::World::Get().StepCount(); }
// For example, 0.005 s left over from a 0.02 s step gives 0.25.
float Physics::StepFraction() { return physics::World::Get().StepFraction(); }
double Physics::Accumulated() { return physics::World::Get().Accumulated(); }
void Physics::SetAccumulated(double seconds) { physics::World::Get().SetAccumulated(seconds); }
bool Physics::RenderPose(const Rigidbody& body, glm::vec3& position, glm::quat& rotation) {
  return physics::World::Get().RenderPose(body, position, rotation);
}
// Until EndRenderPoses runs, objects stand at their drawn poses, so simulation code belongs
// outside the pair.
void Physics::BeginRenderPoses() { physics::World::Get().BeginRenderPoses(); }
void Physics::EndRenderPoses() { physics::World::Get().EndRenderPoses(); }
void Physics::DrawWith(Object& follower, Object& body) { physics::World::Get().DrawWith(follower, body); }

}  // namespace eng
