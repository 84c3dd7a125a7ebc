// Spindrel's entry point: the engine's application with the game plugged in.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdlib.h>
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
#include "engine/outside/Online.h"
#include "save/IntegrityConfig.h"
#include "save/SavedValues.h"

namespace {
// Stays empty until LoadSettings has read the file; bindPrefs tests it before binding.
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

// The replay options, taken out of the command line: `--replay FILE`, `--replay-speed X` (and
// their `=` forms); a window's replay plays on a data folder of its own, so `--data-dir` goes too.
struct ReplayArgs {
  std::string file, speed;
  bool headless = false;
  std::string missing;  // an option given without its value
  std::vector<std::string> rest;  // every other argument
};

ReplayArgs TakeReplayArgs(int argc, char** argv) {
  ReplayArgs a;
  a.rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool taken = false;
    for (const std::string name : {"--replay", "--replay-speed", "--data-dir"}) {
      std::string* into = name == "--replay" ? &a.file : name == "--replay-speed" ? &a.speed : nullptr;
      std::string value;
      if (arg == name) {
        if (i + 1 >= argc) a.missing = name;
        else value = argv[++i];
      } else if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        if (value.empty()) a.missing = name;
      } else {
        continue;
      }
      taken = true;
      if (into) *into = value;
      else a.rest.push_back(name), a.rest.push_back(value);  // kept unless a replay plays
      break;
    }
    if (!taken) {
      if (arg == "--headless") a.headless = true;
      a.rest.push_back(arg);
    }
  }
  return a;
}

std::optional<replay::RunRecord> gWatched;  // the replay a window plays
std::unique_ptr<replay::ReplayDriver> gDriver;
}  // namespace

int main(int argc, char** argv) {
  ReplayArgs ra = TakeReplayArgs(argc, argv);
  if (!ra.missing.empty()) {
    std::fprintf(stderr, "spindrel: %s needs a value\n", ra.missing.c_str());
    return 2;
  }
  if (!ra.speed.empty() && ra.file.empty()) {
    std::fprintf(stderr, "spindrel: --replay-speed goes with --replay FILE\n");
    return 2;
  }
  if (ra.headless && !ra.file.empty()) return PlayHeadless(ra.file);

  double speed = 1.0;
  std::vector<std::string> args;
  std::string watchDir;
  if (!ra.file.empty()) {
    // A replay in the window: checked first, then played on a data folder of its own, so the
    // run it plays never touches the player's saved values.
    std::string bytes, why;
    replay::RunRecord rec;
    if (!replay::ReplayStore::ReadFile(ra.file, bytes, why) || !replay::LoadReplay(bytes, rec, why)) {
      std::fprintf(stderr, "spindrel: replay %s refused: %s\n", ra.file.c_str(), why.c_str());
      return 2;
    }
    if (!ra.speed.empty()) {
      char* end = nullptr;
      speed = std::strtod(ra.speed.c_str(), &end);
      if (end == ra.speed.c_str() || *end || !(speed >= 0.1 && speed <= 16.0)) {
        std::fprintf(stderr, "spindrel: --replay-speed: expected a number 0.1..16, got '%s'\n", ra.speed.c_str());
        return 2;
      }
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "spindrel-watch-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      std::fprintf(stderr, "spindrel: cannot make a folder to play the replay in\n");
      return 2;
    }
    watchDir = tmpl;
    gWatched = std::move(rec);
    gDriver = std::make_unique<replay::ReplayDriver>(*gWatched);
    gDriver->QuitWhenDone(3 * 60);
    for (size_t i = 0; i < ra.rest.size(); ++i) {
      if (ra.rest[i] == "--data-dir") {
        ++i;
        continue;
      }
      args.push_back(ra.rest[i]);
    }
    args.push_back("--data-dir");
    args.push_back(watchDir);
  } else {
    args = ra.rest;
  }

  eng::GameHooks hooks;
  hooks.registerTypes = RegisterGameTypes;
  hooks.loadSettings = LoadSettings;
  hooks.bindPrefs = [](eng::Prefs* prefs) {
    if (prefs && gIntegrity) save::SavedValues::Bind(prefs, *gIntegrity);
    else save::SavedValues::Bind(nullptr, {});
    if (gWatched) {
      if (prefs) replay::ReplayDriver::WriteStartValues(*gWatched);
      return;
    }
    // Replays are kept beside the saved values.
    replay::ReplayStore::SetFolder(prefs ? prefs->File().parent_path() : std::filesystem::path());
  };
  if (!gWatched) replay::Recorder::SetSink([](const replay::RunRecord& run) {
    replay::ReplayStore::Keep(run);
    // With a score server set, the run goes to it too (queued in the data folder until sent).
    eng::outside::SubmitRun(replay::Encode(run), run.metres, run.coins);
  });
  hooks.playbackSpeed = speed;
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
  std::vector<char*> argvOut;
  for (std::string& a : args) argvOut.push_back(a.data());
  argvOut.push_back(nullptr);
  const int status = eng::RunApp(static_cast<int>(args.size()), argvOut.data(), hooks);
  gDriver.reset();
  if (!watchDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(watchDir, ec);
  }
  return status;
}
