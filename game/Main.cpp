// Spindrel's entry point: the engine's application with the game plugged in.
#include <optional>

#include "engine/app/App.h"
#include "engine/core/Asset.h"
#include "engine/render/Sky.h"
#include "base/GameConfig.h"
#include "game/GameTypes.h"
#include "presentation/PresentationTypes.h"
#include "save/IntegrityConfig.h"
#include "save/SavedValues.h"

namespace {
std::optional<save::IntegrityConfig> gIntegrity;

bool LoadSettings(std::string& error) {
  const std::string integrity = eng::Assets::Resolve("config/integrity.json");
  if (integrity.empty()) return error = "config/integrity.json: /: not found under " + eng::Assets::Root(), false;
  auto result = save::LoadIntegrityConfig(integrity);
  if (!result.config) return error = result.error, false;
  gIntegrity = *result.config;
  const std::string game = eng::Assets::Resolve("config/game.json");
  if (game.empty()) return error = "config/game.json: /: not found under " + eng::Assets::Root(), false;
  return GameConfig::Load(game, error);
}
}  // namespace

int main(int argc, char** argv) {
  eng::GameHooks hooks;
  hooks.registerTypes = RegisterGameTypes;
  hooks.loadSettings = LoadSettings;
  hooks.bindPrefs = [](eng::Prefs* prefs) {
    if (prefs && gIntegrity) save::SavedValues::Bind(prefs, *gIntegrity);
    else save::SavedValues::Bind(nullptr, {});
  };
  hooks.readSaved = [](const std::string& key) {
    save::SavedValues::InstallKeyTable();
    return save::SavedValues::Read(key);
  };
  hooks.writeSaved = [](const std::string& key, int value) {
    save::SavedValues::InstallKeyTable();
    save::SavedValues::Write(key, value);
  };
  // sky.PROPERTY: a colour of the global sky material, as the tracks set it ("sky._Color1").
  hooks.scenarioRoot = [](const std::string& expr) -> std::optional<eng::Value> {
    if (expr.rfind("sky.", 0) != 0) return std::nullopt;
    return eng::Value{eng::Sky::GetColor(expr.substr(4))};
  };
  hooks.sceneBuilt = [](eng::Scene& scene, bool frameRateOverlay) {
    if (frameRateOverlay) AddFrameRateOverlay(scene);
  };
  return eng::RunApp(argc, argv, hooks);
}
