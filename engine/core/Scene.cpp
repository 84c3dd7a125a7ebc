#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/ObjectTable.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneLoader.h"
#include "engine/platform/Log.h"

namespace eng {

namespace {
Scene* gCurrent = nullptr;
// A delayed destroy within this much of its due time counts as due: the same tolerance as
// routine waits and delayed calls, so all three land on one frame whatever the time scale.
constexpr double kTimeEpsilon = 1e-5;

bool UpdateBefore(const Component* a, const Component* b, uint64_t sa, uint64_t sb) {
  const int oa = a->Type().executionOrder, ob = b->Type().executionOrder;
  return oa != ob ? oa < ob : sa < sb;
}
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
  tearingDown_ = true;
  if (gCurrent == this) gCurrent = nullptr;
  // Callbacks may create objects while the scene goes; those go too. Past a few rounds (an
  // OnDestroy that always makes another object) the rest go without callbacks.
  for (int round = 0; !roots_.empty() || !templates_.empty(); ++round) {
    std::vector<Object*> tops = roots_;
    tops.insert(tops.end(), templates_.begin(), templates_.end());
    if (round >= 8) {
      std::vector<Object*> tree = tops;
      for (size_t i = 0; i < tree.size(); ++i) {
        for (auto& c : tree[i]->components_) {
          c->destroyed_ = true;  // no more callbacks
          c->live_ = c->awoken_ = false;
        }
        tree.insert(tree.end(), tree[i]->children_.begin(), tree[i]->children_.end());
      }
    }
    for (Object* t : tops)
      if (!t->destroying_) DestroyNow(t);  // (an earlier one's callbacks may have destroyed it)
  }
  graveyard_.clear();
  owned_.clear();
}

Scene* Scene::Current() { return gCurrent; }
void Scene::SetCurrent(Scene* scene) { gCurrent = scene; }

Object* Scene::TemplateObject(std::string_view name) const {
  for (const auto& [n, o] : templateByName_)
    if (n == name) return detail::ObjectTable::Get(o->Id()) == o ? o : nullptr;
  return nullptr;
}

// --- Creating ---

Object* Scene::NewObject(std::string name, Object* parent, bool activeSelf, bool isTemplate) {
  auto obj = std::unique_ptr<Object>(new Object(this, {}, std::move(name)));
  Object* raw = obj.get();
  raw->id_ = detail::ObjectTable::Add(raw);
  raw->activeSelf_ = activeSelf;
  raw->isTemplate_ = isTemplate;
  raw->parent_ = parent;
  if (parent) parent->children_.push_back(raw);
  else if (isTemplate) templates_.push_back(raw);
  else roots_.push_back(raw);
  if (!freeOwned_.empty()) {
    raw->ownedIndex_ = freeOwned_.back();
    freeOwned_.pop_back();
    owned_[raw->ownedIndex_] = std::move(obj);
  } else {
    raw->ownedIndex_ = owned_.size();
    owned_.push_back(std::move(obj));
  }
  if (!isTemplate) ++liveObjects_;
  return raw;
}

Object* Scene::CreateObject(std::string name, Object* parent) {
  Object* o = NewObject(std::move(name), parent, true, parent && parent->isTemplate_);
  o->UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
  return o;
}

Object* Scene::Instantiate(const Object& templ, Object* parent) {
  if (!templ.Plan()) {
    log::Error("Instantiate: '{}' is not a template (only templates of the scene file can be copied)", templ.Name());
    return nullptr;
  }
  return Build(*templ.Plan(), parent, false);
}

Object* Scene::Instantiate(const Object& templ, const glm::vec3& position, const glm::quat& rotation, Object* parent) {
  if (!templ.Plan()) {
    log::Error("Instantiate: '{}' is not a template (only templates of the scene file can be copied)", templ.Name());
    return nullptr;
  }
  // Placed before it wakes, so Awake and OnEnable already see where it is.
  const Pose pose{position, rotation};
  return BuildAt(*templ.Plan(), parent, &pose);
}

void Scene::OnComponentAdded(Component& c) {
  c.serial_ = nextSerial_++;
  RefreshLive(c);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!destroyed_) object_->GetScene().RefreshLive(*this);
}

void Scene::RefreshLive(Component& c) {
  if (c.destroyed_) return;
  Object& o = *c.object_;
  if (o.activeInHierarchy_ && !c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    if (c.destroyed_) return;
  }
  const bool shouldLive = o.activeInHierarchy_ && c.enabled_ && !o.destroying_;
  if (shouldLive && !c.live_) {
    c.live_ = true;
    // Only live components wait for Start, so switched-off ones cost nothing per frame.
    if (!c.started_ && !c.queued_) {
      c.queued_ = true;
      pendingStart_.push_back(&c);
    }
    c.OnEnable();
  } else if (!shouldLive && c.live_) {
    c.live_ = false;
    ++c.epoch_;
    c.OnDisable();
  }
}

// --- Destroying ---

void Scene::Destroy(Object* obj) {
  if (!obj || obj->destroying_) return;
  pendingDestroy_.push_back({obj->Id(), now_});
}

void Scene::Destroy(Object* obj, float delaySeconds) {
  if (!obj || obj->destroying_) return;
  pendingDestroy_.push_back({obj->Id(), now_ + std::max(0.0f, delaySeconds)});
}

void Scene::DestroyImmediate(Object* obj) {
  if (obj && !obj->destroying_) DestroyNow(obj);
}

void Scene::DestroyTree(Object* obj) {
  // Disable everything first, then destroy: a component's OnDestroy may still read its siblings.
  std::vector<Object*> tree{obj};
  for (size_t i = 0; i < tree.size(); ++i)
    for (Object* c : tree[i]->children_) tree.push_back(c);
  for (Object* o : tree) o->destroying_ = true;
  for (Object* o : tree)
    for (auto& c : o->components_) RefreshLive(*c);
  for (Object* o : tree)
    for (auto& c : o->components_) {
      c->destroyed_ = true;
      ++c->epoch_;
      if (c->awoken_) c->OnDestroy();  // never woke (inactive, template prototype): nothing to undo
    }
  updateListHasHoles_ = true;
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    Object* o = *it;
    detail::ObjectTable::Remove(o->id_);
    if (!o->isTemplate_) --liveObjects_;
    graveyard_.push_back(std::move(owned_[o->ownedIndex_]));
    freeOwned_.push_back(o->ownedIndex_);
  }
}

void Scene::DestroyNow(Object* obj) {
  auto& list = obj->parent_ ? obj->parent_->children_ : (obj->isTemplate_ ? templates_ : roots_);
  list.erase(std::remove(list.begin(), list.end(), obj), list.end());
  obj->parent_ = nullptr;
  DestroyTree(obj);
}

// --- Frame phases ---

void Scene::RunStartsAndUpdates() {
  RunStarts();
  for (size_t i = 0; i < updateList_.size(); ++i) {
    Component* c = updateList_[i];
    if (c->live_ && !c->destroyed_) c->Update();
  }
}

void Scene::RunStarts() {
  if (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
      return UpdateBefore(a, b, a->serial_, b->serial_);
    });
    for (Component* c : batch) {
      c->queued_ = false;
      if (c->destroyed_ || c->started_ || !c->live_) continue;  // queued again when it becomes live
      c->started_ = true;
      auto pos = std::upper_bound(updateList_.begin(), updateList_.end(), c, [](const Component* a, const Component* b) {
        return UpdateBefore(a, b, a->serial_, b->serial_);
      });
      updateList_.insert(pos, c);
      c->Start();
    }
  }
}

void Scene::ForEachLive(const std::function<void(Component&)>& fn) const {
  for (Component* c : updateList_)
    if (c->live_ && !c->destroyed_) fn(*c);
}

std::vector<Component*> Scene::FindAll(const TypeInfo& type) const {
  std::vector<Component*> out;
  for (const auto& o : owned_) {
    if (!o || o->isTemplate_ || o->destroying_) continue;
    for (const auto& c : o->components_)
      if (!c->destroyed_ && c->Type().IsA(type)) out.push_back(c.get());
  }
  std::sort(out.begin(), out.end(), [](const Component* a, const Component* b) { return a->serial_ < b->serial_; });
  return out;
}

Object* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (Object* r : roots_)
    if (r->name_ == first) return slash == std::string_view::npos ? r : r->Find(path.substr(slash + 1));
  return nullptr;
}

void Scene::EndOfFrame() {
  if (!pendingDestroy_.empty()) {
    // Both lists keep their storage from frame to frame: objects waiting out a delay must not
    // cost an allocation every frame.
    dueDestroy_.clear();
    auto keep = pendingDestroy_.begin();
    for (const auto& p : pendingDestroy_) {
      if (p.due <= now_ + kTimeEpsilon) dueDestroy_.push_back(p);
      else *keep++ = p;
    }
    pendingDestroy_.erase(keep, pendingDestroy_.end());
    // A destroy may ask for more destroys; they land in pendingDestroy_, not in the list walked.
    for (const auto& p : dueDestroy_)
      if (Object* o = detail::ObjectTable::Get(p.id); o && !o->destroying_) DestroyNow(o);
  }
  if (updateListHasHoles_) {
    auto gone = [](const Component* c) { return c->destroyed_; };
    updateList_.erase(std::remove_if(updateList_.begin(), updateList_.end(), gone), updateList_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), gone), pendingStart_.end());
    updateListHasHoles_ = false;
  }
  graveyard_.clear();
}

}  // namespace eng
