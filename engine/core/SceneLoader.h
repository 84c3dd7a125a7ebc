#pragma once
// Scene files (assets/scenes/*.json, format in docs/SCENES.md) are compiled once into plans:
// every component type, field name, reference and asset is checked and looked up at load, so
// building a scene or a template copy later needs no name lookups and cannot fail half-way.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Layer.h"

#include "engine/core/JsonText.h"

namespace eng {

struct TypeInfo;
struct FieldInfo;

struct ComponentPlan {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::string scope;  ///< object paths in fields are relative to this path of the plan
  std::string where;  ///< place in the file, for messages
  std::vector<std::pair<const FieldInfo*, nlohmann::json>> fields;
};

struct ObjectPlan {
  std::string name;
  LayerId layer;  ///< resolved from the file's layer name at load
  bool active = true;
  int parent = -1;  ///< index in the plan, -1 for the plan's root(s)
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::vector<ComponentPlan> components;
  std::string path;  ///< from the plan's root ("" for a template's root)
  std::string where; ///< place in the file, for messages
};

/// An object tree ready to be built: a template (one root, index 0) or a scene's objects.
struct TemplatePlan {
  std::string name;
  std::string file;
  std::vector<ObjectPlan> objects;
  bool isTemplate = false;
  /// Plan index by path; -2 marks a path that names more than one object.
  std::unordered_map<std::string, int> pathIndex;
  /// Index of the object at path (relative to scope), or -1 / -2 (ambiguous).
  int Resolve(const std::string& scope, const std::string& path) const;
};

struct ScenePlan {
  std::string name;
  std::string file;
  std::vector<std::shared_ptr<TemplatePlan>> templates;
  TemplatePlan objects;
  const TemplatePlan* FindTemplate(std::string_view n) const;
};

/// Compiles a scene file. On failure returns nullptr and fills error.
std::shared_ptr<ScenePlan> CompileSceneFile(const std::string& path, LoadError& error);
/// Compiles scene JSON text (file names the source in messages).
std::shared_ptr<ScenePlan> CompileScene(const std::string& text, const std::string& file, LoadError& error);

}  // namespace eng
