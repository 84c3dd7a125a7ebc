// The build's scenes and assets at start-up.
#include "engine/app/BuildScenes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/JsonText.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/Ui.h"
#include "engine/platform/Files.h"

namespace eng::app {

namespace fs = std::filesystem;

namespace {

// The asset folders of a binary that was not installed: a web build's packed ones; a binary in
// its build folder, those named in the spindrel.assets file the build writes beside it; else
// ./assets.
std::string BuildTreeRoots(const std::string& exeDir) {
#ifdef SPINDREL_ASSET_ROOTS
  (void)exeDir;
  return SPINDREL_ASSET_ROOTS;
#else
  std::error_code ec;
  const fs::path file = fs::path(exeDir) / "spindrel.assets";
  // With an empty exeDir the path would be the bare file name, looked up in the working directory,
  // so that case is ruled out first.
  if (!exeDir.empty() && fs::is_regular_file(file, ec)) {
    std::ifstream in(file);
    std::string roots;
    // Just the first line counts. An unreadable file or an empty first line falls through to the
    // relative folder below, which depends on the working directory.
    if (std::getline(in, roots) && !roots.empty()) return roots;
  }
  return "assets";
#endif
}

}  // namespace

std::string AssetRoots() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("SPINDREL_ASSETS"); env && *env) return env;
  const std::string exeDir = Application::ExecutableDir();
  if (!exeDir.empty()) {
    // Worked out on the path's text alone: /usr/bin gives /usr/share/spindrel, with no symbolic
    // link followed.
    const fs::path installed = (fs::path(exeDir) / ".." / "share" / "spindrel").lexically_normal();
    std::error_code ec;
    // The scene list marks a real installation; a share/spindrel folder without it is passed over.
    // With the error code, a failed lookup reads as false instead of throwing.
    if (fs::is_regular_file(installed / "scenes" / "build.json", ec)) return installed.string();
  }
  return BuildTreeRoots(exeDir);
}

void RegisterEngineTypes() {
  RegisterPhysicsComponents();
  RegisterUiComponents();
  RegisterAudioComponents();
  RegisterRenderComponents();
}

// Appends to out and stops at the first bad entry, so after a failure out may still hold the
// scenes listed before it.
bool ListScenes(std::vector<SceneFile>& out, std::string& error) {
  const std::string listFile = Assets::Resolve("scenes/build.json");
  if (listFile.empty()) {
    error = LoadError{"scenes/build.json", "", "not found under " + Assets::Root()}.Message();
    return false;
  }
  std::string text, why;
  if (!ReadRegularFile(listFile, text, why)) {
    error = LoadError{listFile, "", "cannot read the file: " + why}.Message();
    return false;
  }
  LoadError le;
  nlohmann::json list;
  if (!ParseJsonText(text, listFile, list, le)) {
    error = le.Message();
    return false;
  }
  // Takes a place as a JSON pointer, such as /scenes/2 for the third entry, and returns false so
  // that a caller can report and leave in one statement.
  auto fail = [&](const std::string& where, const std::string& reason) {
    le.where = where;
    le.reason = reason;
    LocateInText(text, le);
    error = le.Message();
    return false;
  };
  // The order matters: indexing a non-object by key throws, and indexing a missing key would
  // insert a null into the list.
  if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array() || list["scenes"].empty())
    return fail("/scenes", "expected a non-empty array of scene names");
  for (size_t i = 0; i < list["scenes"].size(); ++i) {
    const auto& n = list["scenes"][i];
    if (!n.is_string()) return fail("/scenes/" + std::to_string(i), "expected a scene name");
    const std::string name = n.get<std::string>();
    const std::string file = Assets::Resolve("scenes/" + name + ".json");
    if (file.empty()) return fail("/scenes/" + std::to_string(i), "no file scenes/" + name + ".json");
    out.push_back({name, file});
  }
  return true;
}

// Compiles one scene of the list. Touches nothing but the asset cache, so it may run on a
// worker thread.
std::shared_ptr<const ScenePlan> CompileListed(const SceneFile& scene, std::string& error) {
  LoadError sceneError;
  auto plan = CompileSceneFile(scene.file, sceneError);
  if (!plan) {
    error = sceneError.Message();
    return nullptr;
  }
  if (plan->name != scene.name) {
    LoadError named{scene.file, "/name", "the scene is named '" + plan->name + "' but listed as '" + scene.name + "'"};
    std::string text, why;
    // The text is read again just for this error, to find the name's place in it; if that fails,
    // the message goes out without this step.
    if (ReadRegularFile(scene.file, text, why)) LocateInText(text, named);
    error = named.Message();
    return nullptr;
  }
  return plan;
}

// Takes the list by value, so a worker thread need not share the caller's. Plans made before a
// failure are kept: if the second of three scenes fails, out holds one plan and the error, and the
// third is not tried.
LaterScenes CompileLater(std::vector<SceneFile> scenes) {
  LaterScenes out;
  for (const SceneFile& s : scenes) {
    auto plan = CompileListed(s, out.error);
    if (!plan) break;
    out.plans.push_back(std::move(plan));
  }
  return out;
}

}  // namespace eng::app
