#pragma once
// Components the core tests use: a recorder that logs its lifecycle, two ordered variants, and a
// component with one field of every reflected kind for the scene loader.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace coretest {

/// Lines "Object.Event" in the order the callbacks ran.
std::vector<std::string>& Events();
/// Events() since the last call, then clears it.
std::vector<std::string> TakeEvents();

class Recorder : public eng::Component {
  ENG_COMPONENT(Recorder)
  /// Runs inside Update (after it is logged).
  std::function<void(Recorder&)> onUpdate;
  /// Runs inside OnDestroy (after it is logged).
  std::function<void(Recorder&)> onDestroy;
  /// World position seen in Awake and in OnEnable.
  glm::vec3 awakePosition{-999.0f};
  glm::vec3 enablePosition{-999.0f};

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  void Note(const char* event);
};

/// Starts and updates before plain recorders.
class EarlyRecorder : public Recorder {
  ENG_COMPONENT(EarlyRecorder)
};

/// Starts and updates after plain recorders.
class LateRecorder : public Recorder {
  ENG_COMPONENT(LateRecorder)
};

enum class Mode { Slow, Fast, Off };

/// A loaded test asset: the text of its file.
struct TextAsset {
  std::string text;
};

class Wired : public eng::Component {
  ENG_COMPONENT(Wired)
  int count = 0;
  float speed = 0.0f;
  bool flag = false;
  std::string label;
  glm::vec2 size{0.0f};
  glm::vec3 offset{0.0f};
  glm::vec4 tint{0.0f};
  Mode mode = Mode::Slow;
  std::vector<int> nums;
  std::vector<Mode> modes;
  std::vector<eng::ObjectRef> objs;
  eng::ObjectRef target;
  eng::ObjectRef templ;
  eng::Ref<Wired> other;
  eng::Ref<Recorder> recorder;
  eng::Asset<TextAsset> note;
};

/// A component with a field the scene must give.
class Needy : public eng::Component {
  ENG_COMPONENT(Needy)
  eng::ObjectRef must;
  int optional = 0;
};

/// Registers every type above (scene files look types up by name).
void RegisterAll();

}  // namespace coretest

ENG_ENUM(coretest::Mode, "Slow", "Fast", "Off")
