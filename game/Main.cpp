// Spindrel's entry point: the engine's application with the game plugged in.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"

#include "engine/app/App.h"
#include "engine/core/Asset.h"
#include "engine/render/Sky.h"
#include "base/GameConfig.h"
#include "game/GameTypes.h"
#include "presentation/PresentationTypes.h"
#include "game/ReplayPlayer.h"
#include "replay/Recorder.h"
#include "replay/ReplayStore.h"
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
// `--headless --replay FILE`: plays the replay with no window and prints its one line of JSON
// (status 0), or one line saying why it was refused on standard error (status 2).
int PlayHeadless(const std::string& file) {
  std::string bytes, why;
  if (!replay::ReplayStore::ReadFile(file, bytes, why)) {
    std::fprintf(stderr, "spindrel: replay refused: %s\n", why.c_str());
    return 2;
  }
  const replay::PlayResult r = replay::PlayReplayHeadless(bytes);
  if (!r.ok) {
    std::fprintf(stderr, "spindrel: replay %s refused: %s\n", file.c_str(), r.why.c_str());
    return 2;
  }
  std::printf("%s\n", replay::ResultJson(r).c_str());
  return std::fflush(stdout) == 0 ? 0 : 2;
}

// The replay file of `--replay FILE` or `--replay=FILE`; empty when none.
std::string ReplayArgument(int argc, char** argv, bool& headless, bool& missing) {
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--headless") == 0) headless = true;
    else if (std::strcmp(a, "--replay") == 0) {
      if (i + 1 < argc) file = argv[++i];
      else missing = true;
    } else if (std::strncmp(a, "--replay=", 9) == 0) {
      file = a + 9;
      missing = file.empty();
    }
  }
  return file;
}
}  // namespace

int main(int argc, char** argv) {
  bool headless = false, missing = false;
  const std::string replayFile = ReplayArgument(argc, argv, headless, missing);
  if (missing) {
    std::fprintf(stderr, "spindrel: --replay needs a replay file\n");
    return 2;
  }
  if (headless && !replayFile.empty()) return PlayHeadless(replayFile);

  eng::GameHooks hooks;
  hooks.registerTypes = RegisterGameTypes;
  hooks.loadSettings = LoadSettings;
  hooks.bindPrefs = [](eng::Prefs* prefs) {
    if (prefs && gIntegrity) save::SavedValues::Bind(prefs, *gIntegrity);
    else save::SavedValues::Bind(nullptr, {});
    // Replays are kept beside the saved values.
    replay::ReplayStore::SetFolder(prefs ? prefs->File().parent_path() : std::filesystem::path());
  };
  replay::Recorder::SetSink([](const replay::RunRecord& run) { replay::ReplayStore::Keep(run); });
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
