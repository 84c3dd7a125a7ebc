// The scene manager: compiled plans by name, the current scene, and a load asked for during a
// frame applied at its end.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/platform/Log.h"

namespace eng {

namespace {
struct Manager {
  std::map<std::string, std::shared_ptr<const ScenePlan>, std::less<>> plans;
  std::unique_ptr<Scene> current;
  std::string pending;
  std::function<void()> awaitPlans;  ///< waits for plans compiled elsewhere; empty when none come
};
Manager& M() {
  static Manager m;
  return m;
}
}  // namespace

void SceneManager::AddPlan(std::shared_ptr<const ScenePlan> plan) { M().plans[plan->name] = std::move(plan); }
const ScenePlan* SceneManager::FindPlan(std::string_view name) {
  auto it = M().plans.find(name);
  if (it == M().plans.end() && M().awaitPlans) {
    // Scenes may still be compiling elsewhere: wait for them, then look again.
    const auto await = M().awaitPlans;
    await();
    it = M().plans.find(name);
  }
  return it == M().plans.end() ? nullptr : it->second.get();
}
void SceneManager::SetAwaitPlans(std::function<void()> await) { M().awaitPlans = std::move(await); }
void SceneManager::ClearPlans() { M().plans.clear(); }

void SceneManager::LoadScene(const std::string& name) {
  if (!FindPlan(name)) {
    log::Error("LoadScene: no scene named '{}' in this build", name);
    return;
  }
  M().pending = name;
}

bool SceneManager::ApplyPending() {
  if (M().pending.empty()) return false;
  const std::string name = std::move(M().pending);
  M().pending.clear();
  return LoadNow(name);
}

bool SceneManager::LoadNow(const std::string& name) {
  const ScenePlan* plan = FindPlan(name);
  if (!plan) {
    log::Error("LoadScene: no scene named '{}' in this build", name);
    return false;
  }
  Unload();
  M().current = std::make_unique<Scene>(plan->name);
  Scene* scene = M().current.get();
  Scene::SetCurrent(scene);
  scene->BuildTemplates(plan->templates);
  scene->Build(plan->objects, nullptr, false);
  return true;
}

void SceneManager::Unload() {
  M().pending.clear();
  if (M().current) {
    Scene::SetCurrent(nullptr);
    M().current.reset();
  }
}

}  // namespace eng
