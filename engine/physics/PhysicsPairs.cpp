// The world's pairs and their events: which colliders may meet, which pairs touch after a step,
// and the contact and trigger events handed to components.
#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng::physics {

namespace {

bool IsBelow(const Object* o, const Object* ancestor) {
  for (const Object* p = o->Parent(); p; p = p->Parent())
    if (p == ancestor) return true;
  return false;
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

}  // namespace

std::unique_ptr<btOverlapFilterCallback> MakePairFilter() { return std::make_unique<PairFilter>(); }

// A trigger pair touches while the two overlap (tested in the near callback, below). A solid pair begins touching when they overlap
// or when the solver has pushed on a point of theirs: Bullet also acts on points a little apart
// (within the contact margin) that are closing, which is how a glancing touch deflects a ball
// without the two ever overlapping. Once begun it lasts while the manifold keeps any point, or,
// when it has none, while their bounding boxes grown by the margin still meet (Bullet drops a
// compound's points as soon as its bounding box parts, margin or not), so a resting or sliding
// contact does not flicker between steps.
namespace {
constexpr btScalar kContactMargin = 0.02f;  // Bullet's default contact breaking threshold

bool Touching(const btPersistentManifold& m, bool wasTouching) {
  const int n = m.getNumContacts();
  if (wasTouching && n > 0) return true;
  for (int j = 0; j < n; ++j) {
    const btManifoldPoint& p = m.getContactPoint(j);
    if (p.getDistance() <= 0.0f || p.getAppliedImpulse() > 0.0f) return true;
  }
  return false;
}

// The collision object's one convex shape and where it stands (a body's compound holds one
// shape moved to its center).
bool ConvexPart(const btCollisionObject& co, const btConvexShape*& shape, btTransform& pose) {
  const btCollisionShape* s = co.getCollisionShape();
  pose = co.getWorldTransform();
  if (s->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(s);
    if (compound->getNumChildShapes() != 1) return false;
    pose = pose * compound->getChildTransform(0);
    s = compound->getChildShape(0);
  }
  if (!s->isConvex()) return false;
  shape = static_cast<const btConvexShape*>(s);
  return true;
}

// Whether the two shapes overlap, their margins included: GJK alone on the shapes' cores (no
// penetration depth, no contact points), the cores meeting or closer than the two margins.
bool Overlap(const btCollisionObject& a, const btCollisionObject& b) {
  const btConvexShape* sa = nullptr;
  const btConvexShape* sb = nullptr;
  btTransform ta, tb;
  if (!ConvexPart(a, sa, ta) || !ConvexPart(b, sb, tb)) return false;
  btGjkEpaSolver2::sResults r;
  const btVector3 guess = tb.getOrigin() - ta.getOrigin();
  if (!btGjkEpaSolver2::Distance(sa, ta, sb, tb, guess, r)) return true;  // the cores meet (or just touch)
  return r.distance <= sa->getMargin() + sb->getMargin();
}
}  // namespace

// Runs inside the step's collision detection, on the poses the step starts from (where Bullet's
// own narrow phase looks). A pair with a trigger needs no contact points: whether it overlaps is
// all its events ask, so it is tested here and Bullet's narrow phase never sees it.
void World::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* co0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* co1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  Collider* a = OwnerOf(co0);
  Collider* b = OwnerOf(co1);
  if (!a || !b || a == b || !(a->IsTrigger() || b->IsTrigger())) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    return;
  }
  if (!dispatcher.needsCollision(co0, co1) || !Overlap(*co0, *co1)) return;
  if (a->state_->serial > b->state_->serial) std::swap(a, b);
  Get().overlaps_.emplace_back(a, b);
}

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
    // Trigger pairs are in overlaps_ (a manifold left from before a flag changed is stale); two
    // solid followers (or kinematic bodies) pass through each other quietly.
    if (a->IsTrigger() || b->IsTrigger() || !(CarriedByDynamicBody(a) || CarriedByDynamicBody(b))) continue;
    if (a->state_->serial > b->state_->serial) std::swap(a, b);
    const PairKey key{a->state_->serial, b->state_->serial};
    const Pair* before = Touched(key);
    if (!Touching(*m, before && before->kind == PairKind::Collision)) continue;
    now_.push_back({key, a, b, PairKind::Collision});
  }
  for (const auto& [a, b] : overlaps_) now_.push_back({{a->state_->serial, b->state_->serial}, a, b, PairKind::Trigger});
  // One pair can have several manifolds (one per child shape of a compound).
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
  std::erase_if(overlaps_, [&](const auto& o) { return o.first == &c || o.second == &c; });
}

}  // namespace eng::physics
