/*
 * Turns generation-stamped ids into object pointers and implements the object tree: activation,
 * component lookup and transforms. An ObjectRef stores an id and looks it up in the table at each
 * use, so a reference to a removed object reads as null. World poses are not cached: getters walk
 * up the parents on every call, while setters write local values and take a fresh pose stamp.
 * Activation flows the other way, from parent to children, and reaches components through the
 * scene's RefreshLive.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/ObjectTable.h"
#include "engine/core/Scene.h"

namespace eng {

// --- Object table ---

namespace detail {
namespace {
// A slot outlives its object and is reused; the generation tells its successive occupants apart.
struct Slot {
  Object* obj = nullptr;
  uint32_t generation = 1;
};
// Never destroyed: scenes held in other statics may still release objects at exit.
std::vector<Slot>& Slots() {
  static auto* slots = new std::vector<Slot>(1);  // slot 0 means none
  return *slots;
}
std::vector<uint32_t>& FreeSlots() {
  static auto* free = new std::vector<uint32_t>();
  return *free;
}
}  // namespace

// Takes the most recently freed slot before growing the table. The first object gets index 1,
// generation 1; if it is removed, the next one gets index 1, generation 2.
ObjectId ObjectTable::Add(Object* obj) {
  auto& slots = Slots();
  uint32_t index;
  if (!FreeSlots().empty()) {
    index = FreeSlots().back();
    FreeSlots().pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.push_back({});
  }
  slots[index].obj = obj;
  return {index, slots[index].generation};
}

void ObjectTable::Remove(ObjectId id) {
  auto& slots = Slots();
  // A second Remove with the same id stops here. Without the check the index would enter the free
  // list twice, and two objects would end up sharing one slot.
  if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
  slots[id.index].obj = nullptr;
  // Bumped at removal rather than at reuse, so old ids stop matching at once.
  ++slots[id.index].generation;
  FreeSlots().push_back(id.index);
}

Object* ObjectTable::Get(ObjectId id) {
  auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size()) return nullptr;
  const Slot& s = slots[id.index];
  return s.generation == id.generation ? s.obj : nullptr;
}

}  // namespace detail

ObjectRef::ObjectRef(const Object* obj) : id(obj ? obj->Id() : ObjectId{}) {}
Object* ObjectRef::Get() const { return detail::ObjectTable::Get(id); }

// --- Euler helpers (Z, then X, then Y) ---

glm::quat QuatFromEuler(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // The rightmost factor acts on a vector first, which gives the order Z, X, Y.
  return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w < 0.0f) w += 360.0f;
  // Adding 360 to a tiny negative angle can round to 360 itself, which would leave the half-open
  // range; this also keeps noise around zero from reading as almost a full turn.
  if (w >= 359.9999f) w = 0.0f;
  return w;
}
}  // namespace

glm::vec3 EulerFromQuat(const glm::quat& qIn) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // m = Ry * Rx * Rz; m[col][row]. z comes from the row (cx sz, cx cz, -sx); y then from the
  // large entries of m * Rz^-1 = Ry * Rx, so it stays exact near x = +-90 where z is ill-defined
  // (and at the lock itself z is 0 and the whole turn about the vertical goes into y).
  const float cx = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
  // cx is never negative, so x lies within -90 to 90 degrees before wrapping. A turn of 100 about
  // x alone therefore comes back as the equal rotation (80, 180, 180).
  const float x = std::atan2(-m[2][1], cx);
  const float z = cx > 1e-5f ? std::atan2(m[0][1], m[1][1]) : 0.0f;
  const float cz = std::cos(z), sz = std::sin(z);
  const float y = std::atan2(m[1][2] * sz - m[0][2] * cz, m[0][0] * cz - m[1][0] * sz);
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

// --- Object ---

Object::Object(Scene* scene, ObjectId id, std::string name) : scene_(scene), id_(id), name_(std::move(name)) {}

Object::~Object() = default;

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (isTemplate_) return;
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  UpdateActiveInHierarchy(parentActive);
}

// Recomputes the effective flag and passes it down. When the flag stays the same the walk stops,
// since the children depend on their parent only through this value.
void Object::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_ && !isTemplate_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Copy: callbacks may add components or children.
  std::vector<Component*> comps;
  comps.reserve(components_.size());
  for (auto& c : components_) comps.push_back(c.get());
  for (Component* c : comps) scene_->RefreshLive(*c);
  std::vector<Object*> kids = children_;
  // Passes the member, not `now`, so a callback that switched this object in the meantime hands
  // the newest state to the remaining children.
  for (Object* k : kids)
    if (detail::ObjectTable::Get(k->id_) == k) k->UpdateActiveInHierarchy(activeInHierarchy_);
}

Component* Object::AddComponent(const TypeInfo& type) {
  // BuildType leaves `create` empty for abstract types, so those cannot be added.
  if (!type.create) return nullptr;
  std::unique_ptr<Component> c = type.create();
  c->object_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  scene_->OnComponentAdded(*raw);
  return raw;
}

// Matches through the reflected base chain, whereas the template overload uses dynamic_cast. A C++
// base not declared with TypeBuilder::Base is found only by the template.
Component* Object::GetComponent(const TypeInfo& type) const {
  for (const auto& c : components_)
    if (c->Type().IsA(type)) return c.get();
  return nullptr;
}

// Descends one name at a time: "A/B" finds child A, then B below it. Among siblings of equal name
// the first wins, without trying the others if the rest of the path fails. An empty path returns
// this object.
Object* Object::Find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (Object* c : cur->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<Object*>(cur);
}

std::string Object::Path() const { return parent_ ? parent_->Path() + "/" + name_ : name_; }

void Object::SetParent(Object* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a loop
  // Sampled before the links change, because these getters walk the current parent chain.
  const glm::vec3 wp = Position();
  const glm::quat wr = Rotation();
  const glm::vec3 ws = LossyScale();

  auto& oldList = parent_ ? parent_->children_ : scene_->roots_;
  oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
  parent_ = parent;
  if (!isTemplate_) (parent_ ? parent_->children_ : scene_->roots_).push_back(this);
  else if (parent_) parent_->children_.push_back(this);

  if (keepWorld) {
    SetPositionAndRotation(wp, wr);
    // Divides out the new parent's scale per axis: a world scale of 2 under a parent of 4 becomes
    // 0.5. A zero axis cannot be divided out, so the world value is stored instead.
    const glm::vec3 ps = parent_ ? parent_->LossyScale() : glm::vec3(1.0f);
    localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                            ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // Needed without keepWorld too: the local values stay, but the world pose can change with the
  // parent.
  TouchPose();
  // Runs last, so callbacks find the object in its new place with its final pose.
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : !isTemplate_);
}

void Object::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  TouchPose();
}
void Object::SetLocalRotation(const glm::quat& q) {
  localRotation_ = glm::normalize(q);
  TouchPose();
}
void Object::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  TouchPose();
}

glm::mat4 Object::LocalToWorld() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                glm::scale(glm::mat4(1.0f), localScale_);
  return parent_ ? parent_->LocalToWorld() * m : m;
}
glm::mat4 Object::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Object::Position() const {
  return parent_ ? glm::vec3(parent_->LocalToWorld() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
}
glm::quat Object::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }
// Ignores rotation, so uneven scale above a rotated child is only approximated; LocalToWorld
// carries the exact result, shear included.
glm::vec3 Object::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

void Object::SetPosition(const glm::vec3& p) {
  localPosition_ = parent_ ? glm::vec3(parent_->WorldToLocal() * glm::vec4(p, 1.0f)) : p;
  TouchPose();
}
void Object::SetRotation(const glm::quat& q) {
  // Solves world = parent * local for local, hence the inverse on the left.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
  TouchPose();
}
void Object::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  SetPosition(p);
  SetRotation(q);
}

glm::vec3 Object::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Object::Up() const { return Rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Object::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }

uint64_t Object::PoseVersion() const {
  // Every touch takes a fresh value of one counter, so the largest along the chain changes
  // whenever this object or any ancestor moves, and never repeats.
  return parent_ ? std::max(parent_->PoseVersion(), poseVersion_) : poseVersion_;
}

// The first stamp handed out is 2, above the initial poseVersion_ of 1, so even a first touch
// shows as a change.
uint64_t Object::NextPoseStamp() {
  static uint64_t counter = 1;
  return ++counter;
}

}  // namespace eng
