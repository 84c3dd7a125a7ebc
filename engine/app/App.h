#pragma once
// The application: command line, start-up, the main loop in the frame order of
// docs/ARCHITECTURE.md, headless and scenario runs, restart and quit. The game plugs in through
// GameHooks; the engine knows nothing else of it.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Reflection.h"

namespace eng {

class Prefs;
class Scene;

struct GameHooks {
  /// Registers the game's component types (before any scene is compiled).
  std::function<void()> registerTypes;
  /// Loads the game's settings; false and "file: place: reason" on failure (exit status 2).
  std::function<bool(std::string& error)> loadSettings;
  /// The preference store was opened (nullptr: it is about to close).
  std::function<void(Prefs*)> bindPrefs;
  /// A saved value as the game reads it, and a write through the game's store (scenarios).
  std::function<int(const std::string&)> readSaved;
  std::function<void(const std::string&, int)> writeSaved;
  /// Extra scenario expression roots of the game (nullopt when not the game's).
  std::function<std::optional<Value>(const std::string&)> scenarioRoot;
  /// A scene was built, before its first frame; frameRateOverlay is the --fps switch.
  std::function<void(Scene&, bool frameRateOverlay)> sceneBuilt;
  /// Game seconds a window's frames play per real second (1; a replay watched faster or slower).
  double playbackSpeed = 1.0;
};

/// Runs the game; returns the process exit status (0 ok, 1 a scenario expectation failed,
/// 2 bad input: command line, settings, scenes or scenario).
int RunApp(int argc, char** argv, const GameHooks& hooks);

}  // namespace eng
