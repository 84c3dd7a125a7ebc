// The Bullet world: registration of colliders and bodies, the fixed step, events, ray casts.
//
// Sections: conversions | filters | registration | shapes and Bullet objects | the fixed step |
// events | ray casts and housekeeping
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"

namespace eng::physics {

namespace {

// Every object is in one group and meets every group: the default filters never pair a
// kinematic follower with a static one, and triggers and followers must meet.
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;

const btVector3 kGravity(0.0f, -9.81f, 0.0f);
constexpr float kAngularDrag = 0.05f;
// Unlimited rays stop here: far beyond any scene, near enough for single precision.
constexpr float kFarRay = 1.0e5f;
constexpr float kMinExtent = 1.0e-3f;

// --- Conversions ---

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

btTransform PoseOf(const Object& o) { return btTransform(ToBt(o.Rotation()), ToBt(o.Position())); }

Collider* OwnerOf(const btCollisionObject* co) { return co ? static_cast<Collider*>(co->getUserPointer()) : nullptr; }

// Bullet damps by (1 - d)^dt; a game engine's drag shrinks velocity by 1 / (1 + drag * dt) per
// step. Same effect at the fixed step.
float BulletDamping(float drag) {
  if (drag <= 0.0f) return 0.0f;
  const double dt = Physics::kFixedStep;
  return static_cast<float>(1.0 - std::pow(1.0 + drag * dt, -1.0 / dt));
}

btEmptyShape* EmptyShape() {
  static btEmptyShape* shape = new btEmptyShape();  // shared by bodies without a collider
  return shape;
}

bool IsBelow(const Object* o, const Object* ancestor) {
  for (const Object* p = o->Parent(); p; p = p->Parent())
    if (p == ancestor) return true;
  return false;
}

// --- Filters ---

bool CarriedByDynamicBody(const Collider* c) {
  const Rigidbody* host = c->AttachedRigidbody();
  return host && !host->IsKinematic();
}

// Colliders of one object never meet each other, nor does a body meet the colliders on its
// own children (they ride along with it). Two solid colliders that no dynamic body carries
// can neither report nor push anything, so they stay out of the narrow phase (the boxes on the
// drum are many); whatever changes that re-adds the object, which asks again.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    Collider* a = OwnerOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    Collider* b = OwnerOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    const Object* oa = &a->GetObject();
    const Object* ob = &b->GetObject();
    if (oa == ob) return false;
    if (a->AttachedRigidbody() && IsBelow(ob, oa)) return false;
    if (b->AttachedRigidbody() && IsBelow(oa, ob)) return false;
    return a->IsTrigger() || b->IsTrigger() || CarriedByDynamicBody(a) || CarriedByDynamicBody(b);
  }
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, bool triggers)
      : ClosestRayResultCallback(from, to), hitTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!OwnerOf(co)) return false;
    return hitTriggers || !(co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  bool hitTriggers;
};

uint64_t NextColliderSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

}  // namespace

ColliderState::ColliderState() : serial(NextColliderSerial()) {}

BodyState::BodyState() {
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, EmptyShape(), btVector3(0, 0, 0));
  body = std::make_unique<btRigidBody>(info);
  lastWritten.setIdentity();
}

World& World::Get() {
  // Kept for the program's life: components of a scene torn down at exit still reach it.
  static World* world = new World();
  return *world;
}

namespace {
// Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms (4.4 MB, most of a
// headless run's heap); the game's scenes keep far fewer pairs alive at once, and a pool that
// runs out hands out heap blocks instead.
btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}
}  // namespace

World::World()
    : config_(PoolSizes()),
      dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_),
      filter_(std::make_unique<PairFilter>()) {
  world_.setGravity(kGravity);
  world_.getPairCache()->setOverlapFilterCallback(filter_.get());
}

// --- Registration ---

void World::Enable(Collider& c) {
  ColliderState& s = *c.state_;
  if (s.registered || c.GetObject().IsTemplate()) return;
  s.registered = true;
  colliders_.push_back(&c);
  BuildShape(c);
  Rebind(c.GetObject());
}

void World::Disable(Collider& c) {
  ColliderState& s = *c.state_;
  if (!s.registered) return;
  s.registered = false;
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
  DropPairsOf(c);
  RemoveFollower(c);
  if (Rigidbody* host = s.host) {
    RemoveBody(*host);
    host->state_->carried = nullptr;
    s.host = nullptr;
  }
  Rebind(c.GetObject());  // the body, if any, carries the next collider
}

void World::Enable(Rigidbody& r) {
  BodyState& s = *r.state_;
  if (s.registered || r.GetObject().IsTemplate()) return;
  s.registered = true;
  bodies_.push_back(&r);
  Rebind(r.GetObject());
}

void World::Disable(Rigidbody& r) {
  BodyState& s = *r.state_;
  if (!s.registered) return;
  s.registered = false;
  s.pendingForce = glm::vec3(0.0f);
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &r), bodies_.end());
  RemoveBody(r);
  if (s.carried) s.carried->state_->host = nullptr;
  s.carried = nullptr;
  Rebind(r.GetObject());  // its collider becomes a follower (or another body carries it)
}

void World::Forget(Collider& c) {
  ColliderState& s = *c.state_;
  if (s.ownInWorld) world_.removeCollisionObject(s.own.get());
  s.ownInWorld = false;
  if (s.host && s.host->state_->carried == &c) {
    BodyState& b = *s.host->state_;
    if (b.inWorld) world_.removeRigidBody(b.body.get());
    b.inWorld = false;
    b.carried = nullptr;
    b.body->setCollisionShape(EmptyShape());
    b.body->setUserPointer(nullptr);
  }
  s.host = nullptr;
  s.registered = false;
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
  DropPairsOf(c);
}

void World::Forget(Rigidbody& r) {
  BodyState& s = *r.state_;
  if (s.inWorld) world_.removeRigidBody(s.body.get());
  s.inWorld = false;
  if (s.carried) s.carried->state_->host = nullptr;
  s.carried = nullptr;
  s.registered = false;
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &r), bodies_.end());
}

void World::ShapeChanged(Collider& c) {
  if (c.state_->registered) Reshape(c);
}

void World::TriggerChanged(Collider& c) {
  ColliderState& s = *c.state_;
  if (!s.registered) return;
  // Out and back in: the pair filter decides again which neighbours this collider meets.
  if (Rigidbody* host = s.host) {
    RemoveBody(*host);
    ConfigureBody(*host);  // carries the trigger flag over to the body
    AddBody(*host);
  } else if (s.ownInWorld) {
    RemoveFollower(c);
    AddFollower(c);
  }
}

void World::SettingsChanged(Rigidbody& r) {
  BodyState& s = *r.state_;
  if (!s.inWorld) return;
  // Mass and kinematic changes move the body between Bullet's lists: take it out and back.
  RemoveBody(r);
  ConfigureBody(r);
  AddBody(r);
}

void World::GravityChanged(Rigidbody& r) {
  if (r.state_->inWorld) ApplyGravity(r);
}

// Decides which live collider the object's live Rigidbody carries (the first one) and puts
// every Bullet object of this object back into the world accordingly.
void World::Rebind(Object& obj) {
  Rigidbody* rb = nullptr;
  Collider* first = nullptr;
  std::vector<Collider*> mine;
  std::vector<Rigidbody*> myBodies;
  for (const auto& comp : obj.Components()) {
    if (auto* r = dynamic_cast<Rigidbody*>(comp.get()); r && r->state_->registered) {
      myBodies.push_back(r);
      if (!rb) rb = r;
    } else if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->state_->registered) {
      mine.push_back(c);
      if (!first) first = c;
    }
  }
  for (Rigidbody* r : myBodies) {
    RemoveBody(*r);
    if (r->state_->carried) r->state_->carried->state_->host = nullptr;
    r->state_->carried = nullptr;
  }
  for (Collider* c : mine) {
    RemoveFollower(*c);
    c->state_->host = nullptr;
  }
  if (rb) {
    rb->state_->carried = first;
    if (first) first->state_->host = rb;
    ConfigureBody(*rb);
    AddBody(*rb);
  }
  for (Collider* c : mine)
    if (!c->state_->host) AddFollower(*c);
}

// --- Shapes and Bullet objects ---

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

  auto compound = std::make_unique<btCompoundShape>(false, 1);
  btTransform offset;
  offset.setIdentity();
  offset.setOrigin(ToBt(d.center * signedScale));
  compound->addChildShape(offset, child.get());

  // Bullet objects still pointing at the old shape are re-pointed by the caller.
  s.shape = std::move(compound);
  s.child = std::move(child);
  s.builtScale = scale;
  if (s.own) s.own->setCollisionShape(s.shape.get());
}

void World::Reshape(Collider& c) {
  ColliderState& s = *c.state_;
  const bool follower = s.ownInWorld;
  Rigidbody* host = s.host;
  // Out of the world while the shape is swapped: the broadphase and the cached contact
  // algorithms must not see the old shape again.
  if (follower) RemoveFollower(c);
  if (host) RemoveBody(*host);
  BuildShape(c);
  if (follower) AddFollower(c);
  if (host) {
    ConfigureBody(*host);
    AddBody(*host);
  }
}

void World::AddFollower(Collider& c) {
  ColliderState& s = *c.state_;
  if (s.ownInWorld) return;
  if (!s.own) s.own = std::make_unique<btCollisionObject>();
  btCollisionObject& co = *s.own;
  co.setCollisionShape(s.shape.get());
  co.setUserPointer(&c);
  int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
  if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  co.setCollisionFlags(flags);
  co.forceActivationState(DISABLE_DEACTIVATION);
  co.setWorldTransform(PoseOf(c.GetObject()));
  world_.addCollisionObject(&co, kGroup, kMask);
  s.ownInWorld = true;
  s.seenPose = c.GetObject().PoseVersion();
}

void World::RemoveFollower(Collider& c) {
  ColliderState& s = *c.state_;
  if (!s.ownInWorld) return;
  world_.removeCollisionObject(s.own.get());
  s.ownInWorld = false;
}

void World::ConfigureBody(Rigidbody& r) {
  BodyState& s = *r.state_;
  btRigidBody& b = *s.body;
  Collider* c = s.carried;
  b.setCollisionShape(c ? static_cast<btCollisionShape*>(c->state_->shape.get()) : EmptyShape());
  b.setUserPointer(c);

  int flags = b.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (r.IsKinematic()) {
    b.setMassProps(0.0f, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    const float mass = std::max(r.Mass(), 1.0e-7f);
    btVector3 inertia(0, 0, 0);
    if (c) c->state_->child->calculateLocalInertia(mass, inertia);
    b.setMassProps(mass, inertia);
  }
  if (c && c->IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  b.setCollisionFlags(flags);  // after setMassProps, which marks a massless body static
  const float turn = r.FreezeRotation() ? 0.0f : 1.0f;
  b.setAngularFactor(btVector3(turn, turn, turn));
  b.setDamping(BulletDamping(r.Drag()), BulletDamping(kAngularDrag));
  b.updateInertiaTensor();
  b.forceActivationState(DISABLE_DEACTIVATION);
}

void World::AddBody(Rigidbody& r) {
  BodyState& s = *r.state_;
  if (s.inWorld || !s.registered) return;
  btRigidBody& b = *s.body;
  const btTransform pose = PoseOf(r.GetObject());
  b.setWorldTransform(pose);
  b.setInterpolationWorldTransform(pose);
  b.setInterpolationLinearVelocity(b.getLinearVelocity());
  b.setInterpolationAngularVelocity(b.getAngularVelocity());
  world_.addRigidBody(&b, kGroup, kMask);
  s.inWorld = true;
  ApplyGravity(r);  // addRigidBody has just reset it to the world's
  s.lastWritten = pose;
  s.seenPose = r.GetObject().PoseVersion();
}

void World::RemoveBody(Rigidbody& r) {
  BodyState& s = *r.state_;
  if (!s.inWorld) return;
  world_.removeRigidBody(s.body.get());
  s.inWorld = false;
}

void World::ApplyGravity(Rigidbody& r) {
  btRigidBody& b = *r.state_->body;
  const bool on = r.UseGravity() && !r.IsKinematic();
  int flags = b.getFlags();
  b.setFlags(on ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY));
  b.setGravity(on ? kGravity : btVector3(0, 0, 0));
}

// --- The fixed step ---

void World::Step(float scaledDeltaSeconds) {
  if (stepping_) return;  // an event handler must not step the world it is called from
  stepping_ = true;
  if (scaledDeltaSeconds > 0.0f) accumulator_ += scaledDeltaSeconds;
  const double step = Physics::kFixedStep;
  int ran = 0;
  while (accumulator_ + 1e-9 >= step) {
    if (ran == Physics::kMaxStepsPerCall) {
      accumulator_ = std::fmod(accumulator_, step);
      break;
    }
    accumulator_ -= step;
    FixedStep();
    ++ran;
  }
  if (accumulator_ < 0.0) accumulator_ = 0.0;
  stepping_ = false;
}

void World::FixedStep() {
  // 1. Poses that code, tweens or a moving parent changed go into Bullet.
  SyncPoses();
  // 2. Forces added since the last step act over exactly this one.
  ApplyForces();
  for (Rigidbody* r : bodies_) r->state_->stepFrom = r->state_->body->getWorldTransform();
  // 3. One Bullet step of exactly the fixed length (no sub-steps, no interpolation). An empty
  //    world has nothing to step, and Bullet's solver set-up would be most of a bare frame.
  if (world_.getNumCollisionObjects() > 0) world_.stepSimulation(Physics::kFixedStep, 0);
  ++steps_;
  // 4. Dynamic bodies tell their objects where they went.
  WriteBack();
  for (Rigidbody* r : bodies_) {
    BodyState& s = *r->state_;
    s.stepTo = s.body->getWorldTransform();
    s.stepVersion = r->GetObject().PoseVersion();
    s.stepped = s.inWorld && !r->IsKinematic();
  }
  // 5. Contacts and triggers, diffed against the last step, then handed out.
  CollectEvents();
  Deliver();
}

void World::SyncPoses() {
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider& c = *colliders_[i];
    ColliderState& s = *c.state_;
    const Object& o = c.GetObject();
    const uint64_t version = o.PoseVersion();
    if (version == s.seenPose) continue;
    s.seenPose = version;
    if (glm::abs(o.LossyScale()) != s.builtScale) {
      Reshape(c);  // puts it back at the fresh pose
      continue;
    }
    if (s.ownInWorld) {
      s.own->setWorldTransform(PoseOf(o));
      world_.updateSingleAabb(s.own.get());
    }
  }
  for (Rigidbody* r : bodies_) {
    BodyState& s = *r->state_;
    if (!s.inWorld) continue;
    const Object& o = r->GetObject();
    const uint64_t version = o.PoseVersion();
    if (version == s.seenPose) continue;
    s.seenPose = version;
    // Moved by code: the body jumps there and keeps its velocity. A kinematic body keeps its
    // previous pose as the interpolation pose, from which Bullet works out its velocity.
    const btTransform pose = PoseOf(o);
    s.body->setWorldTransform(pose);
    if (!r->IsKinematic()) s.body->setInterpolationWorldTransform(pose);
    world_.updateSingleAabb(s.body.get());
    s.lastWritten = pose;
  }
}

void World::ApplyForces() {
  for (Rigidbody* r : bodies_) {
    BodyState& s = *r->state_;
    if (s.pendingForce == glm::vec3(0.0f)) continue;
    // Bullet clears applied forces at the end of every stepSimulation.
    if (s.inWorld && !r->IsKinematic()) s.body->applyCentralForce(ToBt(s.pendingForce));
    s.pendingForce = glm::vec3(0.0f);
  }
}

void World::WriteBack() {
  for (Rigidbody* r : bodies_) {
    BodyState& s = *r->state_;
    if (!s.inWorld || r->IsKinematic()) continue;
    const btTransform& pose = s.body->getWorldTransform();
    if (pose == s.lastWritten) continue;
    s.lastWritten = pose;
    Object& o = r->GetObject();
    o.SetPositionAndRotation(ToGlm(pose.getOrigin()), glm::normalize(ToGlm(pose.getRotation())));
    s.seenPose = o.PoseVersion();
    if (s.carried) s.carried->state_->seenPose = s.seenPose;
  }
}

// --- Drawing between steps ---
// A frame rarely ends on a step: at 60 frames a second a 0.02 s step comes 1.2 times a frame
// (and at a time scale of 0.3 once in four frames), so bodies drawn at their simulated pose
// would stand still in some frames and leap in others. They are drawn instead between the
// poses of the last step, by the share of the next step that has passed; the game never sees
// these poses, which are swapped in for the draw and taken out after it.

float World::StepFraction() const {
  return static_cast<float>(std::clamp(accumulator_ / Physics::kFixedStep, 0.0, 1.0));
}

bool World::RenderPose(const Rigidbody& r, glm::vec3& position, glm::quat& rotation) const {
  const BodyState& s = *r.state_;
  if (!s.stepped || !s.inWorld || r.IsKinematic() || r.GetObject().PoseVersion() != s.stepVersion) return false;
  const float t = StepFraction();
  position = glm::mix(ToGlm(s.stepFrom.getOrigin()), ToGlm(s.stepTo.getOrigin()), t);
  rotation = glm::normalize(glm::slerp(glm::normalize(ToGlm(s.stepFrom.getRotation())),
                                       glm::normalize(ToGlm(s.stepTo.getRotation())), t));
  return true;
}

void World::BeginRenderPoses() {
  swapped_.clear();
  for (Rigidbody* r : bodies_) {
    glm::vec3 p;
    glm::quat q;
    if (!RenderPose(*r, p, q)) continue;
    Object& o = r->GetObject();
    const glm::vec3 simulated = o.Position();
    swapped_.push_back({ObjectRef(&o), r, simulated, o.Rotation()});
    o.SetPositionAndRotation(p, q);
    for (const auto& [followerRef, bodyRef] : followers_) {
      Object* f = followerRef.Get();
      if (!f || bodyRef.Get() != &o) continue;
      swapped_.push_back({followerRef, nullptr, f->Position(), f->Rotation()});
      f->SetPosition(f->Position() + (p - simulated));
    }
  }
}

void World::EndRenderPoses() {
  // In reverse, so a follower of two bodies ends where it began.
  for (auto it = swapped_.rbegin(); it != swapped_.rend(); ++it) {
    Object* o = it->object.Get();
    if (!o) continue;
    o->SetPositionAndRotation(it->position, it->rotation);
    if (!it->body) continue;
    // Back at the simulated pose: nothing for the next step to push into Bullet.
    BodyState& s = *it->body->state_;
    s.seenPose = o->PoseVersion();
    s.stepVersion = s.seenPose;
    if (s.carried) s.carried->state_->seenPose = s.seenPose;
  }
  swapped_.clear();
}

void World::DrawWith(Object& follower, Object& body) {
  std::erase_if(followers_, [](const auto& f) { return !f.first.Get() || !f.second.Get(); });
  for (const auto& f : followers_)
    if (f.first.Get() == &follower && f.second.Get() == &body) return;
  followers_.emplace_back(ObjectRef(&follower), ObjectRef(&body));
}

// --- Events ---

// A trigger pair touches while the two overlap. A solid pair begins touching when they overlap
// or when the solver has pushed on a point of theirs: Bullet also acts on points a little apart
// (within the contact margin) that are closing, which is how a glancing touch deflects a ball
// without the two ever overlapping. Once begun it lasts while the manifold keeps any point, or,
// when it has none, while their bounding boxes grown by the margin still meet (Bullet drops a
// compound's points as soon as its bounding box parts, margin or not), so a resting or sliding
// contact does not flicker between steps.
namespace {
constexpr btScalar kContactMargin = 0.02f;  // Bullet's default contact breaking threshold

bool Touching(const btPersistentManifold& m, bool trigger, bool wasTouching) {
  const int n = m.getNumContacts();
  if (!trigger && wasTouching && n > 0) return true;
  for (int j = 0; j < n; ++j) {
    const btManifoldPoint& p = m.getContactPoint(j);
    if (p.getDistance() <= 0.0f) return true;
    if (!trigger && p.getAppliedImpulse() > 0.0f) return true;
  }
  return false;
}
}  // namespace

bool World::WithinMargin(const Collider& a, const Collider& b) const {
  auto objectOf = [](const Collider& c) -> const btCollisionObject* {
    const ColliderState& s = *c.state_;
    if (s.host) return s.host->state_->inWorld ? s.host->state_->body.get() : nullptr;
    return s.ownInWorld ? s.own.get() : nullptr;
  };
  const btCollisionObject* oa = objectOf(a);
  const btCollisionObject* ob = objectOf(b);
  if (!oa || !ob) return false;
  btVector3 minA, maxA, minB, maxB;
  oa->getCollisionShape()->getAabb(oa->getWorldTransform(), minA, maxA);
  ob->getCollisionShape()->getAabb(ob->getWorldTransform(), minB, maxB);
  const btVector3 margin(kContactMargin, kContactMargin, kContactMargin);
  return TestAabbAgainstAabb2(minA - margin, maxA + margin, minB, maxB);
}

const World::Pair* World::Touched(const PairKey& key) const {
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const Pair& p, const PairKey& k) { return p.key < k; });
  return it != pairs_.end() && it->key == key ? &*it : nullptr;
}

void World::CollectEvents() {
  now_.clear();
  events_.clear();
  const int manifolds = dispatcher_.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    Collider* a = OwnerOf(m->getBody0());
    Collider* b = OwnerOf(m->getBody1());
    if (!a || !b || a == b) continue;
    PairKind kind;
    if (a->IsTrigger() || b->IsTrigger()) kind = PairKind::Trigger;
    else if (CarriedByDynamicBody(a) || CarriedByDynamicBody(b)) kind = PairKind::Collision;
    else continue;  // two solid followers (or kinematic bodies) pass through each other quietly
    if (a->state_->serial > b->state_->serial) std::swap(a, b);
    const PairKey key{a->state_->serial, b->state_->serial};
    const Pair* before = Touched(key);
    if (!Touching(*m, kind == PairKind::Trigger, before && before->kind == kind)) continue;
    now_.push_back({key, a, b, kind});
  }
  // One pair can have several manifolds (one per child shape).
  auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
  std::sort(now_.begin(), now_.end(), byKey);
  now_.erase(std::unique(now_.begin(), now_.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
             now_.end());
  // Solid contacts that lost their points but are still within the margin carry on.
  const size_t found = now_.size();
  for (const Pair& p : pairs_) {
    if (p.kind != PairKind::Collision || p.a->IsTrigger() || p.b->IsTrigger()) continue;
    if (std::binary_search(now_.begin(), now_.begin() + static_cast<std::ptrdiff_t>(found), p, byKey)) continue;
    if (WithinMargin(*p.a, *p.b)) now_.push_back(p);
  }
  if (now_.size() != found) std::inplace_merge(now_.begin(), now_.begin() + static_cast<std::ptrdiff_t>(found), now_.end(), byKey);

  auto begin = [&](const Pair& p) {
    events_.push_back({p.kind == PairKind::Trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter, p.a, p.b});
  };
  auto end = [&](const Pair& p) {
    events_.push_back({p.kind == PairKind::Trigger ? EventKind::TriggerExit : EventKind::CollisionExit, p.a, p.b});
  };
  // Walk both sorted sets together so events come in a repeatable order.
  auto o = pairs_.begin();
  auto n = now_.begin();
  while (o != pairs_.end() || n != now_.end()) {
    if (n == now_.end() || (o != pairs_.end() && o->key < n->key)) {
      end(*o);
      ++o;
    } else if (o == pairs_.end() || n->key < o->key) {
      begin(*n);
      ++n;
    } else {
      if (o->kind != n->kind) {  // a trigger flag flipped while touching
        end(*o);
        begin(*n);
      }
      ++o;
      ++n;
    }
  }
  pairs_.swap(now_);
}

void World::Deliver() {
  // Handlers may destroy or disable anything: both sides are looked up again through their
  // handles before every call, and a collider no longer in the world gets nothing more.
  auto usable = [](const Ref<Collider>& ref) -> Collider* {
    Collider* c = ref.Get();
    return c && c->state_->registered ? c : nullptr;
  };
  auto sendTo = [&](const Event& e, const Ref<Collider>& self, const Ref<Collider>& other) {
    for (size_t i = 0;; ++i) {
      Collider* me = usable(self);
      Collider* them = usable(other);
      if (!me || !them) return;
      const auto& comps = me->GetObject().Components();
      if (i >= comps.size()) return;
      Component* comp = comps[i].get();
      if (!comp->IsActiveAndEnabled()) continue;
      const Contact contact{&them->GetObject(), them};
      switch (e.kind) {
        case EventKind::CollisionEnter: comp->OnCollisionEnter(contact); break;
        case EventKind::CollisionExit: comp->OnCollisionExit(contact); break;
        case EventKind::TriggerEnter: comp->OnTriggerEnter(contact); break;
        case EventKind::TriggerExit: comp->OnTriggerExit(contact); break;
      }
    }
  };
  // By index: nothing a handler can reach adds events, but the vector is a member.
  for (size_t i = 0; i < events_.size(); ++i) {
    const Event e = events_[i];
    sendTo(e, e.a, e.b);
    sendTo(e, e.b, e.a);
  }
}

void World::DropPairsOf(const Collider& c) {
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.a == &c || p.b == &c; }),
               pairs_.end());
}

// --- Ray casts and housekeeping ---

bool World::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, bool hitTriggers,
                    RaycastHit& hit) {
  const float len = glm::length(direction);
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
  hit.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
  hit.distance = cb.m_closestHitFraction * reach;
  hit.object = &c->GetObject();
  hit.collider = c;
  return true;
}

void World::Clear() {
  for (Collider* c : std::vector<Collider*>(colliders_)) {
    RemoveFollower(*c);
    c->state_->host = nullptr;
    c->state_->registered = false;
  }
  for (Rigidbody* r : std::vector<Rigidbody*>(bodies_)) {
    RemoveBody(*r);
    r->state_->carried = nullptr;
    r->state_->registered = false;
    r->state_->pendingForce = glm::vec3(0.0f);
    r->state_->stepped = false;
  }
  followers_.clear();
  swapped_.clear();
  colliders_.clear();
  bodies_.clear();
  pairs_.clear();
  accumulator_ = 0.0;
}

int World::BodyCount() const { return world_.getNumCollisionObjects(); }

}  // namespace eng::physics
