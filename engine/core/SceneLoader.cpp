/*
 * Turns the JSON text of a scene into a ScenePlan: flat lists of objects, one for the scene and
 * one per template, that can be built later without reading the text again. Compile checks the top
 * level and hands each node to Compiler, which copies used templates in place and records every
 * object's path. When all lists exist, CheckFields loads each field value against a DryContext, so
 * bad references and ranges are found without creating an object. The first failure ends the work
 * and travels back in one LoadError. Component types and layers must be registered beforehand,
 * since they are looked up during compilation.
 */
#include "engine/core/SceneLoader.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/ObjectTable.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "engine/platform/Files.h"

namespace eng {

using json = nlohmann::json;

namespace {

std::string Key(const std::string& key) { return PointerStep(key); }

// Templates that use templates are compiled inside each other; a chain longer than this is not
// a scene anyone wrote by hand.
constexpr int kMaxTemplateDepth = 64;

// Joins without stray slashes: scope "Player/Gun" with "Muzzle" gives "Player/Gun/Muzzle", while
// an empty path or "." gives the scope itself.
std::string JoinPath(const std::string& scope, const std::string& path) {
  if (path.empty() || path == ".") return scope;
  if (scope.empty()) return path;
  return scope + "/" + path;
}

// Working state for one file. Templates are compiled on demand, when a node uses them or when
// Compile reaches them, and each result is kept for later uses.
struct Compiler {
  std::string file;
  LoadError* error = nullptr;
  // Points into the parsed document, which must stay alive and unchanged while the compiler runs.
  std::map<std::string, const json*> templateNodes;
  std::map<std::string, std::string> templatePlace;  ///< JSON pointer of each template's node
  std::map<std::string, std::shared_ptr<TemplatePlan>> compiledTemplates;
  // Templates begun but not finished; meeting one of these names again means a cycle.
  std::set<std::string> compiling;
  int templateDepth = 0;
  // Filled as each template finishes, so a template comes after the ones it uses.
  std::vector<std::string> templateOrder;

  // Returns false in every case, so a check can record its error and leave in one statement. An
  // empty place becomes "/", the whole document.
  bool Fail(const std::string& where, const std::string& reason) {
    error->file = file;
    error->where = where.empty() ? "/" : where;
    error->reason = reason;
    return false;
  }

  // A missing key is a success that leaves out untouched; that is how defaults and values copied
  // from a template survive.
  bool ReadVec3(const json& node, const char* key, glm::vec3& out, const std::string& where) {
    auto it = node.find(key);
    if (it == node.end()) return true;
    std::string err;
    if (!detail::LoadVec3(out, *it, err)) return Fail(where + "/" + key, err);
    return true;
  }

  // Duplicate paths are legal until something refers to them. The second object with a path turns
  // its entry into -2, and further ones leave it so, which lets Resolve tell ambiguous from
  // missing (-1).
  static void AddPath(TemplatePlan& plan, int index) {
    const std::string& p = plan.objects[index].path;
    auto [it, fresh] = plan.pathIndex.emplace(p, index);
    if (!fresh) it->second = -2;
  }

  // Appends a copy of a compiled template's objects under parent, with the node's overrides.
  bool Expand(TemplatePlan& plan, const TemplatePlan& used, int parent, const std::string& parentPath,
              const json& node, const std::string& where) {
    // Parent indices inside the template count from its own start, so they shift by the number of
    // objects already in the plan. With base 5, a copied object whose parent was 2 gets 7, and the
    // template's root gets the parent passed in.
    const int base = static_cast<int>(plan.objects.size());
    // A template's own root has the empty path, also when it is made by "use".
    const std::string rootPath =
        parent < 0 && plan.isTemplate ? std::string() : JoinPath(parentPath, node.value("name", used.objects[0].name));
    for (size_t i = 0; i < used.objects.size(); ++i) {
      ObjectPlan o = used.objects[i];
      o.parent = o.parent < 0 ? parent : o.parent + base;
      o.path = JoinPath(rootPath, o.path);
      // Scopes move along with paths. A template placed at "Player/Gun" turns the scope "" into
      // "Player/Gun", so a field saying "Muzzle" finds the Muzzle of this copy and not of another.
      for (auto& c : o.components) c.scope = JoinPath(rootPath, c.scope);
      if (i == 0) {
        o.name = node.value("name", o.name);
        o.path = rootPath;
      }
      plan.objects.push_back(std::move(o));
    }
    // This reference is taken after the last push_back, as growing the vector could move the
    // objects.
    ObjectPlan& root = plan.objects[base];
    root.where = where;
    if (!ApplyNodeKeys(root, node, where)) return false;
    // The copies are new entries of this plan, so their paths are indexed here; the used
    // template's own index covers only its own list.
    for (size_t i = base; i < plan.objects.size(); ++i) AddPath(plan, static_cast<int>(i));
    return true;
  }

  // Serves both new objects and template copies. Just the keys present in the node change the
  // object, so on a copy they act as overrides.
  bool ApplyNodeKeys(ObjectPlan& o, const json& node, const std::string& where) {
    if (auto it = node.find("active"); it != node.end()) {
      if (!it->is_boolean()) return Fail(where + "/active", "expected true or false");
      o.active = it->get<bool>();
    }
    if (auto it = node.find("layer"); it != node.end()) {
      if (!it->is_string()) return Fail(where + "/layer", "expected a layer name (text)");
      const auto id = Layers::Find(it->get<std::string>());
      if (!id)
        return Fail(where + "/layer", "unknown layer '" + it->get<std::string>() + "' (declared: " + Layers::List() + ")");
      o.layer = *id;
    }
    if (!ReadVec3(node, "position", o.position, where)) return false;
    if (!ReadVec3(node, "scale", o.scale, where)) return false;
    // The angles are read into a local and converted, replacing the whole rotation; giving one
    // does not add to the template's.
    if (node.contains("rotation")) {
      glm::vec3 e{0.0f};
      if (!ReadVec3(node, "rotation", e, where)) return false;
      o.rotation = QuatFromEuler(e);
    }
    return true;
  }

  bool CompileNode(TemplatePlan& plan, const json& node, int parent, const std::string& parentPath,
                   const std::string& where) {
    if (!node.is_object()) return Fail(where, "expected an object node ({...}), got " + std::string(node.type_name()));
    static const std::set<std::string> known = {"name", "active", "layer", "position", "rotation",
                                                "scale", "components", "children", "use"};
    // Unknown keys are errors, so a misspelt "postion" is reported instead of silently leaving the
    // default.
    for (auto it = node.begin(); it != node.end(); ++it)
      if (!known.count(it.key())) return Fail(where + "/" + Key(it.key()), "unknown key '" + it.key() + "' in an object");

    int index;
    if (auto use = node.find("use"); use != node.end()) {
      if (!use->is_string()) return Fail(where + "/use", "expected a template name (text)");
      if (auto n = node.find("name"); n != node.end()) {
        if (!n->is_string() || n->get<std::string>().empty()) return Fail(where + "/name", "expected a non-empty name (text)");
        if (n->get<std::string>().find('/') != std::string::npos)
          return Fail(where + "/name", "an object name cannot contain '/'");
      }
      // May compile the other template first, recursively. The pointer stays good because
      // compiledTemplates keeps the plan.
      const TemplatePlan* used = GetTemplate(use->get<std::string>(), where + "/use");
      if (!used) return false;
      // Read before Expand appends, so index is the root of the copy. The node's components and
      // children below are then added to that root, beside what the template brought.
      index = static_cast<int>(plan.objects.size());
      if (!Expand(plan, *used, parent, parentPath, node, where)) return false;
    } else {
      auto nameIt = node.find("name");
      if (nameIt == node.end() || !nameIt->is_string() || nameIt->get<std::string>().empty())
        return Fail(where + "/name", "every object needs a non-empty \"name\"");
      ObjectPlan o;
      o.name = nameIt->get<std::string>();
      if (o.name.find('/') != std::string::npos) return Fail(where + "/name", "an object name cannot contain '/'");
      o.parent = parent;
      o.where = where;
      // A template's root has the empty path, so paths inside a template are relative to it: its
      // child Muzzle is "Muzzle". In a scene the root's name counts, giving "Gun/Muzzle".
      o.path = (parent < 0 && plan.isTemplate) ? std::string() : JoinPath(parentPath, o.name);
      if (!ApplyNodeKeys(o, node, where)) return false;
      index = static_cast<int>(plan.objects.size());
      plan.objects.push_back(std::move(o));
      AddPath(plan, index);
    }

    if (auto comps = node.find("components"); comps != node.end()) {
      if (!comps->is_array()) return Fail(where + "/components", "expected an array of components");
      for (size_t i = 0; i < comps->size(); ++i) {
        const std::string cw = where + "/components/" + std::to_string(i);
        const json& cj = (*comps)[i];
        if (!cj.is_object()) return Fail(cw, "expected a component ({\"type\": ...})");
        auto typeIt = cj.find("type");
        if (typeIt == cj.end() || !typeIt->is_string()) return Fail(cw + "/type", "a component needs a \"type\" (text)");
        const TypeInfo* type = TypeRegistry::Find(typeIt->get<std::string>());
        if (!type) return Fail(cw + "/type", "unknown component type '" + typeIt->get<std::string>() + "'");
        if (!type->create) return Fail(cw + "/type", "component type '" + type->name + "' is abstract");
        ComponentPlan cp;
        cp.type = type;
        cp.where = cw;
        cp.scope = plan.isTemplate ? std::string() : std::string();
        for (auto it = cj.begin(); it != cj.end(); ++it) {
          // "type" and "enabled" belong to the component entry itself; every other key must be a
          // writable field of the type.
          if (it.key() == "type") continue;
          if (it.key() == "enabled") {
            if (!it->is_boolean()) return Fail(cw + "/enabled", "expected true or false");
            cp.enabled = it->get<bool>();
            continue;
          }
          const FieldInfo* f = type->FindField(it.key());
          if (!f) return Fail(cw + "/" + Key(it.key()), "component " + type->name + " has no field '" + it.key() + "'");
          if (f->readOnly) return Fail(cw + "/" + it.key(), "field '" + it.key() + "' of " + type->name + " is read-only");
          cp.fields.emplace_back(f, *it);
        }
        // A required field given as null counts as missing.
        for (const auto& f : type->fields) {
          if (!f.required) continue;
          bool given = false;
          for (const auto& [fi, v] : cp.fields)
            if (fi == &f && !v.is_null()) given = true;
          if (!given) return Fail(cw, "component " + type->name + " needs field '" + f.name + "'");
        }
        for (const auto& f : type->fields) {
          // A field that must have elements must be given, like a required one.
          if (f.minLength <= 0) continue;
          // Only presence is tested here; the elements are counted in CheckConstraints.
          bool given = false;
          for (const auto& [fi, v] : cp.fields)
            if (fi == &f) given = true;
          if (!given)
            return Fail(cw, "component " + type->name + " needs field '" + f.name + "' with at least " +
                                std::to_string(f.minLength) + " elements");
        }
        // On a "use" node these come after the components copied from the template.
        plan.objects[index].components.push_back(std::move(cp));
      }
    }

    if (auto kids = node.find("children"); kids != node.end()) {
      if (!kids->is_array()) return Fail(where + "/children", "expected an array of objects");
      // Copied, not referenced: compiling the children appends to plan.objects and may move its
      // storage.
      const std::string myPath = plan.objects[index].path;
      // Going depth first puts each parent ahead of its descendants, the order MakeObjects depends
      // on.
      for (size_t i = 0; i < kids->size(); ++i)
        if (!CompileNode(plan, (*kids)[i], index, myPath, where + "/children/" + std::to_string(i))) return false;
    }
    return true;
  }

  // Finished templates return at once. If A uses B and B uses A, the second request for A finds it
  // still in compiling and fails instead of recursing forever.
  const TemplatePlan* GetTemplate(const std::string& name, const std::string& where) {
    if (auto it = compiledTemplates.find(name); it != compiledTemplates.end()) return it->second.get();
    auto node = templateNodes.find(name);
    if (node == templateNodes.end()) {
      Fail(where, "no template named '" + name + "'");
      return nullptr;
    }
    if (compiling.count(name)) {
      Fail(where, "template '" + name + "' uses itself");
      return nullptr;
    }
    // Counts templates in progress: the 64th nested one still compiles and the 65th is refused,
    // which bounds this recursion.
    if (templateDepth >= kMaxTemplateDepth) {
      Fail(where, "templates are used inside each other more than " + std::to_string(kMaxTemplateDepth) + " deep");
      return nullptr;
    }
    compiling.insert(name);
    auto plan = std::make_shared<TemplatePlan>();
    plan->name = name;
    plan->file = file;
    plan->isTemplate = true;
    ++templateDepth;
    const bool ok = CompileNode(*plan, *node->second, -1, "", templatePlace[name]);
    --templateDepth;
    // The name stays in compiling after a failure; that has no effect, since callers give up on
    // the whole file.
    if (!ok) return nullptr;
    compiling.erase(name);
    compiledTemplates[name] = plan;
    templateOrder.push_back(name);
    return plan.get();
  }
};

// Checks references of a plan without building anything.
class DryContext : public LoadContext {
 public:
  DryContext(const TemplatePlan& plan, const std::map<std::string, std::shared_ptr<TemplatePlan>>& templates)
      : plan_(plan), templates_(templates) {}
  bool DryRun() const override { return true; }
  std::string scope;

  bool ResolveObject(const std::string& path, ObjectRef& out, std::string& error) override {
    // No real object exists yet, so the reference stays empty and the return value alone tells
    // whether the path is good.
    out = {};
    return Index(path, error) != -1;
  }
  bool ResolveComponent(const std::string& path, const TypeInfo& type, ComponentValue& out, std::string& error) override {
    out = {};
    const int i = Index(path, error);
    if (i == -1) return false;
    if (i == -3) {  // a template: look at its root
      // Index has just found this name, so at() cannot throw.
      const auto& t = templates_.at(path.substr(1));
      return HasType(t->objects[0], type, path, error);
    }
    return HasType(plan_.objects[i], type, path, error);
  }
  // Reports the types in plan order, for a path in this plan or for the root of an "@" template.
  bool ComponentTypesAt(const std::string& path, std::vector<const TypeInfo*>& out, std::string& error) override {
    out.clear();
    const int i = Index(path, error);
    if (i == -1) return false;
    const ObjectPlan& o = i == -3 ? templates_.at(path.substr(1))->objects[0] : plan_.objects[i];
    for (const auto& c : o.components) out.push_back(c.type);
    return true;
  }

 private:
  // A component of a derived type satisfies a reference to its base.
  static bool HasType(const ObjectPlan& o, const TypeInfo& type, const std::string& path, std::string& error) {
    for (const auto& c : o.components)
      if (c.type->IsA(type)) return true;
    error = "object '" + path + "' has no " + type.name + " component";
    return false;
  }
  // Returns an index into the plan, -3 for a known "@" template, or -1 with error set. Resolve's
  // -2 becomes -1 after getting its own message, so callers need to tell apart only -1 and -3.
  int Index(const std::string& path, std::string& error) {
    if (!path.empty() && path[0] == '@') {
      if (templates_.count(path.substr(1))) return -3;
      error = "no template named '" + path.substr(1) + "'";
      return -1;
    }
    const int i = plan_.Resolve(scope, path);
    if (i == -2) error = "path '" + path + "' names more than one object";
    else if (i < 0) error = "no object at path '" + path + "'" + (plan_.isTemplate ? " in template " + plan_.name : "");
    return i < 0 ? -1 : i;
  }
  const TemplatePlan& plan_;
  const std::map<std::string, std::shared_ptr<TemplatePlan>>& templates_;
};

// The constraints a field declares (MinLength, Range); empty when the value meets them.
std::string CheckConstraints(const FieldInfo& f, const json& value) {
  // Values that are not arrays pass this test, because CheckFields calls here only after the
  // field's own load accepted the value.
  if (f.isArray && value.is_array() && static_cast<int>(value.size()) < f.minLength)
    return fmt::format("needs at least {} elements, got {}", f.minLength, value.size());
  if (f.ranged) {
    // Both bounds are allowed: for 0..1, 1 passes and 1.5 does not. Values that are not numbers
    // are not judged here.
    auto outside = [&](const json& v) { return v.is_number() && !(v.get<double>() >= f.lo && v.get<double>() <= f.hi); };
    if (f.isArray && value.is_array()) {
      for (size_t i = 0; i < value.size(); ++i)
        if (outside(value[i])) return fmt::format("[{}]: {} is outside {}..{}", i, value[i].dump(), f.lo, f.hi);
    } else if (outside(value)) {
      return fmt::format("{} is outside {}..{}", value.dump(), f.lo, f.hi);
    }
  }
  return {};
}

bool CheckFields(const TemplatePlan& plan, const std::map<std::string, std::shared_ptr<TemplatePlan>>& templates,
                 LoadError& error) {
  // Needs the full template map, since a field may refer to any template by "@Name".
  DryContext ctx(plan, templates);
  for (const auto& o : plan.objects)
    for (const auto& c : o.components) {
      ctx.scope = c.scope;
      for (const auto& [f, value] : c.fields) {
        std::string err;
        // The null target goes with DryRun being true: the value is checked but stored nowhere.
        // Constraints run only if the load succeeded, and their message then takes over err.
        if (!f->load(nullptr, value, ctx, err) || !(err = CheckConstraints(*f, value)).empty()) {
          error.file = plan.file;
          error.where = c.where + "/" + f->name;
          error.reason = c.type->name + "." + f->name + ": " + err;
          return false;
        }
      }
      // The type's own check runs after all its component's fields have passed one by one, so it
      // can compare them with each other.
      if (!c.type->checkPlan) continue;
      // Gives null for a field the scene file left out, which the check must expect.
      auto field = [&c](std::string_view name) -> const json* {
        for (const auto& [f, value] : c.fields)
          if (f->name == name) return &value;
        return nullptr;
      };
      std::string which, why;
      if (!c.type->checkPlan(field, ctx, which, why)) {
        error.file = plan.file;
        // A check that names no field puts the blame on the component as a whole.
        error.where = which.empty() ? c.where : c.where + "/" + PointerStep(which);
        error.reason = c.type->name + (which.empty() ? "" : "." + which) + ": " + why;
        return false;
      }
    }
  return true;
}
}  // namespace

// Returns the object's index, -1 when nothing has the path, or -2 when several objects share it.
int TemplatePlan::Resolve(const std::string& scope, const std::string& path) const {
  auto it = pathIndex.find(JoinPath(scope, path));
  return it == pathIndex.end() ? -1 : it->second;
}

const TemplatePlan* ScenePlan::FindTemplate(std::string_view n) const {
  for (const auto& t : templates)
    if (t->name == n) return t.get();
  return nullptr;
}

namespace {
std::shared_ptr<ScenePlan> Compile(const json& doc, const std::string& file, LoadError& error) {
  Compiler cc;
  cc.file = file;
  cc.error = &error;
  if (!doc.is_object()) {
    cc.Fail("/", "a scene file holds one object {\"name\", \"templates\", \"objects\"}");
    return nullptr;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "name" && it.key() != "templates" && it.key() != "objects") {
      cc.Fail("/" + Key(it.key()), "unknown key '" + it.key() + "' in a scene file");
      return nullptr;
    }
  auto plan = std::make_shared<ScenePlan>();
  plan->file = file;
  // A name that is not text is skipped here and so ends in the same error as a missing one.
  if (auto n = doc.find("name"); n != doc.end() && n->is_string()) plan->name = n->get<std::string>();
  if (plan->name.empty()) {
    cc.Fail("/name", "a scene needs a \"name\"");
    return nullptr;
  }
  if (auto t = doc.find("templates"); t != doc.end()) {
    if (!t->is_array()) {
      cc.Fail("/templates", "expected an array of template objects");
      return nullptr;
    }
    for (size_t i = 0; i < t->size(); ++i) {
      const json& n = (*t)[i];
      // The contains test must come first, as operator[] on a const json requires the key to
      // exist.
      if (!n.is_object() || !n.contains("name") || !n["name"].is_string()) {
        cc.Fail("/templates/" + std::to_string(i), "every template needs a \"name\"");
        return nullptr;
      }
      const std::string name = n["name"].get<std::string>();
      if (cc.templateNodes.count(name)) {
        cc.Fail("/templates/" + std::to_string(i) + "/name", "two templates are named '" + name + "'");
        return nullptr;
      }
      // All nodes are registered before any is compiled, so a template can use one that stands
      // later in the file.
      cc.templateNodes[name] = &n;
      cc.templatePlace[name] = "/templates/" + std::to_string(i);
    }
    // Compiles unused templates too, so their mistakes are reported. The map goes by name, but
    // GetTemplate finishes whatever a template uses first.
    for (const auto& [name, node] : cc.templateNodes)
      if (!cc.GetTemplate(name, cc.templatePlace[name])) return nullptr;
  }
  plan->objects.name = plan->name;
  plan->objects.file = file;
  if (auto o = doc.find("objects"); o != doc.end()) {
    if (!o->is_array()) {
      cc.Fail("/objects", "expected an array of objects");
      return nullptr;
    }
    // Parent -1 makes each entry a root; unlike a template, the scene's list may have many.
    for (size_t i = 0; i < o->size(); ++i)
      if (!cc.CompileNode(plan->objects, (*o)[i], -1, "", "/objects/" + std::to_string(i))) return nullptr;
  }
  // Fields are checked only now that every template is compiled, because two templates may refer
  // to each other by "@Name" even though they may not use each other.
  for (const auto& name : cc.templateOrder) {
    if (!CheckFields(*cc.compiledTemplates[name], cc.compiledTemplates, error)) return nullptr;
    plan->templates.push_back(cc.compiledTemplates[name]);
  }
  if (!CheckFields(plan->objects, cc.compiledTemplates, error)) return nullptr;
  return plan;
}
}  // namespace

std::shared_ptr<ScenePlan> CompileScene(const std::string& text, const std::string& file, LoadError& error) {
  json doc;
  if (!ParseJsonText(text, file, doc, error)) return nullptr;
  auto plan = Compile(doc, file, error);
  // Compile reports a place in the document, and the text is needed to locate it. The parsed doc
  // lives until this function returns, which covers the pointers Compiler holds.
  if (!plan) LocateInText(text, error);
  return plan;
}

std::shared_ptr<ScenePlan> CompileSceneFile(const std::string& path, LoadError& error) {
  std::string text, why;
  if (!ReadRegularFile(path, text, why)) {
    // There is no place inside a file that could not be read, so that part of the error is left
    // empty.
    error = {path, "", "cannot read the file: " + why};
    return nullptr;
  }
  return CompileScene(text, path, error);
}

}  // namespace eng
