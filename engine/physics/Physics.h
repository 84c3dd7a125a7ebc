#pragma once
// The physics world: fixed steps of game time, solid contacts and trigger volumes reported to
// components, ray casts. Built on Bullet (single precision); nothing outside engine/physics
// sees a Bullet type.
//
// One fixed step (Physics::Step runs as many as the game time allows):
//   1. poses that code, tweens or a moving parent changed are pushed into Bullet (colliders
//      also pick up a changed lossy scale)
//   2. forces added since the last step act over exactly this step
//   3. Bullet steps 0.02 s
//   4. dynamic bodies write their world pose back to their objects
//   5. contact begin/end and trigger enter/exit events go to the components of both objects
//
// Every layer meets every layer; receivers tell obstacles apart by Object::Layer().
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

class Object;
class Collider;
class Rigidbody;

/// What a ray cast reports about its closest hit.
struct RaycastHit {
  glm::vec3 point{0.0f};       ///< world point where the ray meets the collider
  glm::vec3 normal{0.0f};      ///< unit surface normal there, world space
  float distance = 0.0f;       ///< from the ray's origin to point, world units
  Object* object = nullptr;    ///< the object carrying the collider that was hit
  Collider* collider = nullptr;
};

/// Registers Rigidbody and the collider types with the reflection table (call once at boot).
void RegisterPhysicsComponents();

class Physics {
 public:
  /// Length of one fixed step, seconds of game time.
  static constexpr float kFixedStep = 0.02f;
  /// Most fixed steps one call of Step runs; game time beyond that is dropped so a long
  /// stall cannot make physics fall ever further behind (the clock clamps frames already).
  static constexpr int kMaxStepsPerCall = 16;

  /// World gravity, (0, -9.81, 0) m/s^2.
  static glm::vec3 Gravity();

  /// Main loop phase 3: adds scaledDeltaSeconds of game time and runs every fixed step due.
  static void Step(float scaledDeltaSeconds);
  /// Game time added but not yet stepped, seconds; a replay puts it back where its run had it.
  static double Accumulated();
  static void SetAccumulated(double seconds);

  /// Closest collider along the ray from origin in direction (need not be unit), up to
  /// maxDistance world units (default unlimited). Trigger volumes are hit too unless
  /// hitTriggers is false. Poses moved since the last step are taken into account.
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = true);
  /// Same, with the maximum distance before the hit (the usual argument order).
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      bool hitTriggers = true) {
    return Raycast(origin, direction, hit, maxDistance, hitTriggers);
  }

  // --- Drawing between steps (the draw phase; game code reads the simulated pose) ---
  /// Share of a fixed step of game time not yet stepped, 0..1.
  static float StepFraction();
  /// The pose a dynamic body's object is drawn at now: between the poses before and after the
  /// last step, by StepFraction. False (draw it where it stands) when the body is kinematic,
  /// has not stepped, or code moved its object since the step.
  static bool RenderPose(const Rigidbody& body, glm::vec3& position, glm::quat& rotation);
  /// Puts every such object at its render pose for the draw (its children go with it) ...
  static void BeginRenderPoses();
  /// ... and back at its simulated pose after it; Bullet never hears of the swap.
  static void EndRenderPoses();
  /// An object that keeps up with a body in its update (not as a child) is drawn moved by the
  /// same amount as the body. Kept until either object is gone.
  static void DrawWith(Object& follower, Object& body);

  /// Scene switch: takes every body out of the world, forgets overlaps, pending events and
  /// the time not yet stepped. Components that are still live re-join when next enabled.
  static void Clear();

  /// Collision objects in the world now (one per live collider, plus bare rigid bodies).
  static int BodyCount();
  /// Fixed steps run since start-up (tests and the frame overlay).
  static long long StepCount();
};

}  // namespace eng
