#pragma once
// A scene owns its objects for its whole life: it creates them (empty, or from templates),
// drives their components' lifecycle in the frame's start and update phases, and destroys
// them at once, after a delay of game time, or at the end of the frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"

namespace eng {

struct TemplatePlan;
struct ScenePlan;

class Scene {
 public:
  explicit Scene(std::string name);
  /// Destroys every object (disable and destroy callbacks run).
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  /// The scene the game is running now (nullptr before the first load).
  static Scene* Current();
  static void SetCurrent(Scene* scene);

  const std::string& Name() const { return name_; }

  // --- Creating ---
  /// A new empty active object (a root when parent is nullptr).
  Object* CreateObject(std::string name, Object* parent = nullptr);
  /// A copy of a template at the template's own local pose, under parent (or a root).
  Object* Instantiate(const Object& templ, Object* parent = nullptr);
  /// A copy of a template at a world position and rotation, under parent (or a root).
  Object* Instantiate(const Object& templ, const glm::vec3& position, const glm::quat& rotation,
                      Object* parent = nullptr);
  /// Builds a plan's objects under parent (used by the loader); asTemplate parks them as
  /// hidden prototypes.
  Object* Build(const TemplatePlan& plan, Object* parent, bool asTemplate);
  /// Builds the hidden prototypes of a scene's templates; their fields may refer to any of them
  /// ("@Name"), whatever the order.
  void BuildTemplates(const std::vector<std::shared_ptr<TemplatePlan>>& plans);

  // --- Destroying ---
  /// Destroys the object and everything below it at the end of this frame.
  void Destroy(Object* obj);
  /// Destroys it once delaySeconds of game time have passed (at the end of that frame).
  void Destroy(Object* obj, float delaySeconds);
  /// Destroys it now: disable and destroy callbacks run before this returns.
  void DestroyImmediate(Object* obj);

  // --- Finding ---
  const std::vector<Object*>& Roots() const { return roots_; }
  /// Object by path from the roots ("A/B/C"); nullptr when none.
  Object* Find(std::string_view path) const;
  /// Every component of type T in the scene that is not destroyed, on active objects or not
  /// (templates excluded), in creation order.
  template <class T>
  std::vector<T*> FindAll() const;
  /// The same for a type given by its table (and types derived from it).
  std::vector<Component*> FindAll(const TypeInfo& type) const;
  /// Number of live objects (templates excluded).
  int ObjectCount() const { return liveObjects_; }
  /// The hidden prototype of a template of this scene, by name; nullptr when none.
  Object* TemplateObject(std::string_view name) const;

  // --- Frame phases (the main loop calls these) ---
  /// Game time now, in seconds; delayed destroys count against it.
  void SetNow(double gameTime) { now_ = gameTime; }
  double Now() const { return now_; }
  /// Start for components new this frame (by execution order), then Update for all.
  void RunStartsAndUpdates();
  /// Start only, for the components not started yet (by execution order).
  void RunStarts();
  /// Deferred and due delayed destroys take effect.
  void EndOfFrame();
  /// Calls fn for every live (active and enabled) component, in update order.
  void ForEachLive(const std::function<void(Component&)>& fn) const;

  // --- Used by Object ---
  void RefreshLive(Component& c);
  void OnComponentAdded(Component& c);

 private:
  friend class Object;
  Object* NewObject(std::string name, Object* parent, bool activeSelf, bool isTemplate);
  struct Pose {
    glm::vec3 position;
    glm::quat rotation;
  };
  // Build's steps: make the objects and components, wire the fields, wake them up. A pose, when
  // given, is the plan root's world pose, set before anything wakes.
  std::vector<Object*> MakeObjects(const TemplatePlan& plan, Object* parent, bool asTemplate);
  void WireFields(const TemplatePlan& plan, const std::vector<Object*>& made);
  Object* BuildAt(const TemplatePlan& plan, Object* parent, const Pose* pose);
  void DestroyNow(Object* obj);
  void DestroyTree(Object* obj);

  std::string name_;
  std::vector<Object*> roots_;
  std::vector<std::unique_ptr<Object>> owned_;  // every object incl. templates; null when freed
  std::vector<Object*> templates_;
  std::vector<std::pair<std::string, Object*>> templateByName_;
  std::vector<size_t> freeOwned_;
  std::vector<std::unique_ptr<Object>> graveyard_;  // destroyed this frame; freed at its end
  uint64_t nextSerial_ = 1;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> updateList_;  // started components, sorted by (order, serial)
  bool updateListHasHoles_ = false;
  struct PendingDestroy {
    ObjectId id;
    double due;
  };
  std::vector<PendingDestroy> pendingDestroy_;
  std::vector<PendingDestroy> dueDestroy_;  // this frame's due ones, kept for its storage
  double now_ = 0.0;
  int liveObjects_ = 0;
  bool tearingDown_ = false;
};

template <class T>
std::vector<T*> Scene::FindAll() const {
  std::vector<T*> out;
  for (Component* c : FindAll(T::StaticType())) out.push_back(static_cast<T*>(c));
  return out;
}

/// Loads scenes by name: the switch happens at the end of the frame in which it was asked for.
class SceneManager {
 public:
  /// Registers a compiled scene under its name (the loader does this at boot).
  static void AddPlan(std::shared_ptr<const ScenePlan> plan);
  /// The plan by name; when none and plans are still being compiled (SetAwaitPlans), waits for
  /// them first.
  static const ScenePlan* FindPlan(std::string_view name);
  /// What FindPlan calls to wait for plans compiled on another thread (nullptr: none coming).
  static void SetAwaitPlans(std::function<void()> await);
  /// Asks for the scene by name to replace the current one at the end of this frame.
  /// An unknown name is logged and ignored.
  static void LoadScene(const std::string& name);
  /// Performs a pending switch: the old scene is destroyed, the new one built. Returns true
  /// when a switch happened.
  static bool ApplyPending();
  /// Builds the named scene now, replacing the current one (start-up, restart, tests).
  static bool LoadNow(const std::string& name);
  /// Destroys the current scene (quit).
  static void Unload();
  static void ClearPlans();
};

}  // namespace eng
