#pragma once
// Private to engine/physics: the Bullet world behind Physics, Rigidbody and the colliders
// (PhysicsWorld.cpp: registration and the step; PhysicsShapes.cpp: shapes and Bullet objects;
// PhysicsPairs.cpp: pairs and their events; PhysicsQueries.cpp: ray casts).
//
// Who owns what: each Collider owns its shape (a box, sphere, capsule or cylinder, scaled) and,
// while no Rigidbody carries it, a follower collision object placed at the shape's center. Each
// Rigidbody owns its btRigidBody, which borrows the shape of the collider it carries. The
// World owns neither; it only holds the live ones and adds and removes their Bullet objects.
// Which collider a Rigidbody carries is decided per object by Rebind whenever a collider or
// a rigid body on that object is enabled or disabled.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace eng::physics {

struct ColliderState {
  ColliderState();
  uint64_t serial;                          ///< creation order; orders pairs and events
  bool registered = false;                  ///< live in the world (between enable and disable)
  Rigidbody* host = nullptr;                ///< body that carries this shape, or nullptr
  std::unique_ptr<btCollisionObject> own;   ///< follower object, used while host is nullptr
  bool ownInWorld = false;
  std::unique_ptr<btCollisionShape> child;  ///< the actual shape, scaled
  /// child moved to the center offset, for a body to carry; only when the center is not 0 (a
  /// follower is placed at the center instead: a compound sends every pair down the slow path)
  std::unique_ptr<btCompoundShape> shape;
  btTransform offset;                       ///< the center offset in the object's frame, scaled
  glm::vec3 builtScale{0.0f};               ///< |lossy scale| the shape was built for
  uint64_t seenPose = 0;                    ///< object's PoseVersion last pushed
};

struct BodyState {
  BodyState();
  std::unique_ptr<btRigidBody> body;
  bool registered = false;
  bool inWorld = false;
  Collider* carried = nullptr;  ///< collider whose shape the body uses, or nullptr
  glm::vec3 pendingForce{0.0f};
  uint64_t seenPose = 0;
  btTransform lastWritten;  ///< the pose last synced either way, to skip no-op write-backs
  // Drawing between steps: the pose the last step started from and the one it ended at, and
  // the object's pose version right after that step (a later change by code is drawn as is).
  btTransform stepFrom;
  btTransform stepTo;
  uint64_t stepVersion = 0;
  bool stepped = false;
};

class World {
 public:
  /// The one world, made on first use and kept for the program's life.
  static World& Get();

  // --- Registration (from the components' enable/disable and setters) ---
  void Enable(Collider& c);
  void Disable(Collider& c);
  void Enable(Rigidbody& r);
  void Disable(Rigidbody& r);
  /// A component is being freed: drop any Bullet object of it without touching its object.
  void Forget(Collider& c);
  void Forget(Rigidbody& r);
  /// A shape field changed: rebuild the shape now.
  void ShapeChanged(Collider& c);
  void TriggerChanged(Collider& c);
  /// Mass, drag, kinematic or rotation freeze changed.
  void SettingsChanged(Rigidbody& r);
  void GravityChanged(Rigidbody& r);

  // --- Physics' public face ---
  void Step(float scaledDeltaSeconds);
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, bool hitTriggers,
               RaycastHit& hit);
  void Clear();
  int BodyCount() const;
  long long StepCount() const { return steps_; }
  /// Share of a fixed step of game time not yet stepped (0..1).
  float StepFraction() const;
  double Accumulated() const { return accumulator_; }
  void SetAccumulated(double seconds) { accumulator_ = seconds; }
  /// The pose a dynamic body is drawn at: between the last two steps' poses by StepFraction.
  /// False when the object is drawn where it stands (not stepped, kinematic, moved by code).
  bool RenderPose(const Rigidbody& r, glm::vec3& position, glm::quat& rotation) const;
  void BeginRenderPoses();
  void EndRenderPoses();
  void DrawWith(Object& follower, Object& body);

 private:
  World();

  enum class PairKind : uint8_t { Trigger, Collision };
  enum class EventKind : uint8_t { CollisionEnter, CollisionExit, TriggerEnter, TriggerExit };
  using PairKey = std::pair<uint64_t, uint64_t>;  ///< the two serials, lower first
  struct Pair {
    PairKey key;
    Collider* a;  ///< the lower serial
    Collider* b;
    PairKind kind;
  };
  struct Event {
    EventKind kind;
    Ref<Collider> a;
    Ref<Collider> b;
  };

  void FixedStep();
  void SyncPoses();
  void ApplyForces();
  void WriteBack();
  /// Fills events_ from this step's manifolds against pairs_, then makes them pairs_.
  void CollectEvents();
  void Deliver();
  /// The pair touching after the last step, or nullptr.
  const Pair* Touched(const PairKey& key) const;
  /// The two colliders' bounding boxes, one grown by the contact margin, meet.
  bool WithinMargin(const Collider& a, const Collider& b) const;

  void Rebind(Object& obj);
  void BuildShape(Collider& c);
  void Reshape(Collider& c);
  void AddFollower(Collider& c);
  void RemoveFollower(Collider& c);
  void ConfigureBody(Rigidbody& r);
  void AddBody(Rigidbody& r);
  void RemoveBody(Rigidbody& r);
  void ApplyGravity(Rigidbody& r);
  void DropPairsOf(const Collider& c);
  /// Where a collider's follower object stands: the object's pose moved to the shape's center.
  static btTransform FollowerPose(const Collider& c);
  /// The shape a body carrying the collider uses: the shape itself, or a compound that moves it
  /// to its center.
  static btCollisionShape* BodyShape(const Collider& c);
  /// Bullet's narrow phase for one pair: a pair with a trigger is only tested for overlap.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  std::vector<Collider*> colliders_;  // registered, in enable order
  std::vector<Rigidbody*> bodies_;
  // Touching after the last step, sorted by key. now_ and events_ are the step's scratch,
  // kept so that their storage is reused: reporting contacts allocates nothing per step.
  std::vector<Pair> pairs_;
  std::vector<Pair> now_;
  std::vector<Event> events_;
  std::vector<std::pair<Collider*, Collider*>> overlaps_;  ///< trigger pairs overlapping in this step
  double accumulator_ = 0.0;
  long long steps_ = 0;
  bool stepping_ = false;

  // Poses swapped in for a draw, to put back after it.
  struct Swapped {
    ObjectRef object;
    Rigidbody* body;  ///< nullptr for a follower
    glm::vec3 position;
    glm::quat rotation;
  };
  std::vector<Swapped> swapped_;
  std::vector<std::pair<ObjectRef, ObjectRef>> followers_;  // (follower, body object)
};

}  // namespace eng::physics
