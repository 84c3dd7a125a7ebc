#pragma once
// The build's scenes and assets at start-up: where the assets are, the engine's component types,
// the scene list of assets/scenes/build.json and their compiles (the later ones on a worker).
#include <memory>
#include <string>
#include <vector>

namespace eng {
struct ScenePlan;
}

namespace eng::app {

// SPINDREL_ASSETS wins; an installed game (PREFIX/bin/spindrel) reads PREFIX/share/spindrel; a
// binary in its build folder reads the generated and source folders it was built with.
std::string AssetRoots();

void RegisterEngineTypes();

// A scene of the build: its name and its file.
struct SceneFile {
  std::string name;
  std::string file;
};

// The scenes of the build in order (assets/scenes/build.json lists them, the first starts), each
// with its file found.
bool ListScenes(std::vector<SceneFile>& out, std::string& error);

// Compiles one scene of the list. Touches nothing but the asset cache, so it may run on a
// worker thread.
std::shared_ptr<const ScenePlan> CompileListed(const SceneFile& scene, std::string& error);

// The scenes after the first, compiled on a worker thread while the first one shows: the
// plans in order, or the first scene's error that stopped it.
struct LaterScenes {
  std::vector<std::shared_ptr<const ScenePlan>> plans;
  std::string error;
};

LaterScenes CompileLater(std::vector<SceneFile> scenes);

}  // namespace eng::app
