// Building a compiled plan into a scene's objects (members of Scene, kept beside the context
// that resolves the plan's references while its fields are wired).
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/platform/Log.h"

namespace eng {

namespace {

// Resolves references while a plan is built into real objects.
class BuildContext : public LoadContext {
 public:
  // Keeps references to the plan and the made list rather than copies, so both must outlive the
  // context; WireFields holds it only for its own run.
  BuildContext(const TemplatePlan& plan, const std::vector<Object*>& made, Scene& scene)
      : plan_(plan), made_(made), scene_(scene) {}
  bool DryRun() const override { return false; }
  // Prefix for plan paths. WireFields sets it per component before loading fields, because a
  // component copied from a template names objects relative to that copy's root.
  std::string scope;
  bool ResolveObject(const std::string& path, ObjectRef& out, std::string& error) override {
    Object* o = Find(path, error);
    out = ObjectRef(o);
    return o != nullptr;
  }
  bool ResolveComponent(const std::string& path, const TypeInfo& type, ComponentValue& out, std::string& error) override {
    Object* o = Find(path, error);
    if (!o) return false;
    Component* c = o->GetComponent(type);
    if (!c) {
      error = "object '" + path + "' has no " + type.name;
      return false;
    }
    out = {c, o->Id()};
    return true;
  }

 private:
  // A path starting with '@' yields the scene's hidden prototype; other paths go through the plan,
  // whose index also fits made_ because MakeObjects fills it in plan order. Any negative index,
  // missing or ambiguous, ends as an error.
  Object* Find(const std::string& path, std::string& error) {
    if (!path.empty() && path[0] == '@') {
      Object* t = scene_.TemplateObject(path.substr(1));
      if (!t) error = "no template named '" + path.substr(1) + "'";
      return t;
    }
    const int i = plan_.Resolve(scope, path);
    if (i < 0) {
      error = "no object at path '" + path + "'";
      return nullptr;
    }
    return made_[i];
  }
  const TemplatePlan& plan_;
  const std::vector<Object*>& made_;
  Scene& scene_;
};

}  // namespace

// Makes everything but wakes nothing itself. The plan lists a parent before its children, so
// made[p.parent] is already filled when a child needs it.
std::vector<Object*> Scene::MakeObjects(const TemplatePlan& plan, Object* parent, bool asTemplate) {
  std::vector<Object*> made(plan.objects.size(), nullptr);
  for (size_t i = 0; i < plan.objects.size(); ++i) {
    const ObjectPlan& p = plan.objects[i];
    Object* under = p.parent < 0 ? parent : made[p.parent];
    Object* o = NewObject(p.name, under, p.active, asTemplate);
    o->layer_ = p.layer;
    o->localPosition_ = p.position;
    o->localRotation_ = p.rotation;
    o->localScale_ = p.scale;
    // Only a template's root carries the plan, which is what Instantiate asks for. The pointer
    // does not own it, so the plan must outlive the objects.
    if (i == 0 && plan.isTemplate) o->plan_ = &plan;
    made[i] = o;
  }
  for (size_t i = 0; i < plan.objects.size(); ++i)
    for (const auto& cp : plan.objects[i].components) {
      Component* c = made[i]->AddComponent(*cp.type);
      // Written directly instead of through SetEnabled, which would call RefreshLive before the
      // fields are wired.
      c->enabled_ = cp.enabled;
    }
  if (asTemplate && !made.empty()) templateByName_.emplace_back(plan.name, made[0]);
  return made;
}

// Pairs comps[k] with the plan's k-th component, which relies on MakeObjects adding them in plan
// order. A field that fails is logged and the remaining ones still load.
void Scene::WireFields(const TemplatePlan& plan, const std::vector<Object*>& made) {
  BuildContext ctx(plan, made, *this);
  for (size_t i = 0; i < plan.objects.size(); ++i) {
    const auto& comps = made[i]->components_;
    for (size_t k = 0; k < plan.objects[i].components.size(); ++k) {
      const ComponentPlan& cp = plan.objects[i].components[k];
      ctx.scope = cp.scope;
      for (const auto& [f, value] : cp.fields) {
        std::string err;
        if (!f->load(comps[k].get(), value, ctx, err))
          log::Error("{}: {}/{}: {}", plan.file, cp.where, f->name, err);  // checked at load; should not happen
      }
    }
  }
}

// The order matters: fields are wired and the pose is set before activation, so Awake sees both.
Object* Scene::BuildAt(const TemplatePlan& plan, Object* parent, const Pose* pose) {
  const std::vector<Object*> made = MakeObjects(plan, parent, false);
  WireFields(plan, made);
  if (made.empty()) return nullptr;
  if (pose) made[0]->SetPositionAndRotation(pose->position, pose->rotation);
  // A scene's plan can have several roots, so each parentless object is activated; the return
  // value is just the first.
  for (size_t i = 0; i < plan.objects.size(); ++i)
    if (plan.objects[i].parent < 0) made[i]->UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
  return made[0];
}

// Prototypes are made and wired but not activated here.
Object* Scene::Build(const TemplatePlan& plan, Object* parent, bool asTemplate) {
  if (!asTemplate) return BuildAt(plan, parent, nullptr);
  const std::vector<Object*> made = MakeObjects(plan, parent, true);
  WireFields(plan, made);
  return made.empty() ? nullptr : made[0];
}

void Scene::BuildTemplates(const std::vector<std::shared_ptr<TemplatePlan>>& plans) {
  // Every prototype exists before any is wired, so "@Name" finds templates built after it.
  std::vector<std::vector<Object*>> made;
  for (const auto& t : plans) made.push_back(MakeObjects(*t, nullptr, true));
  for (size_t i = 0; i < plans.size(); ++i) WireFields(*plans[i], made[i]);
}

}  // namespace eng
