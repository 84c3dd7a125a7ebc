// The Bullet world: registration of colliders and bodies, the fixed step, drawing between steps.
// Shapes and Bullet objects are in PhysicsShapes.cpp, pairs and their events in PhysicsPairs.cpp,
// ray casts in PhysicsQueries.cpp.
//
// Sections: registration | the fixed step | drawing between steps | housekeeping
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng::physics {

namespace {

uint64_t NextColliderSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

}  // namespace

ColliderState::ColliderState() : serial(NextColliderSerial()) { offset.setIdentity(); }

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
      filter_(MakePairFilter()) {
  world_.setGravity(kGravity);
  world_.getPairCache()->setOverlapFilterCallback(filter_.get());
  dispatcher_.setNearCallback(&World::NearCallback);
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
  overlaps_.clear();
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
      s.own->setWorldTransform(FollowerPose(c));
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

// --- Housekeeping ---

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
  overlaps_.clear();
  accumulator_ = 0.0;
}

int World::BodyCount() const { return world_.getNumCollisionObjects(); }

}  // namespace eng::physics
