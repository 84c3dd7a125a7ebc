// Seeded mutation fuzzing of every loader and of the scenario parser. Each case starts from one
// of the game's own files and changes it a little: bytes flipped, cut or repeated, or a value
// inside the document swapped for a hostile one (numbers past a double or an int, deep nesting,
// empty or wrong-typed lists). A loader must either accept the result or refuse it with a
// located message; it must never crash, hang or throw. Run under the sanitizer build in CI.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Scenario.h"
#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/JsonText.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/Ui.h"
#include "base/GameConfig.h"
#include "game/GameTypes.h"
#include "save/IntegrityConfig.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 2654435761u + 1) {}
  uint64_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

 private:
  uint64_t s_;
};

// Values that broke loaders before, or would break a careless one.
const std::vector<std::string> kHostile = {
    "1e999", "-1e999", "1e39", "-1e39", "1e20", "2147483648", "-2147483649", "4294967297", "nan", "inf",
    "-0", "0.5", "-1", "0", "null", "true", "\"\"", "[]", "{}", "[[[]]]", "\"x\"", "[1]", "[0, 0]",
    std::string(150, '[') + std::string(150, ']'), "\"\\u0000\"", "\"\xed\x95\x9c\"", "\"@Nowhere\"", "\"a/b\""};

// A byte-level change: flip, cut, repeat or insert a hostile token.
std::string MutateBytes(std::string t, Rng& rng) {
  const int edits = 1 + static_cast<int>(rng.Below(4));
  for (int e = 0; e < edits && !t.empty(); ++e) {
    const size_t at = rng.Below(t.size());
    switch (rng.Below(5)) {
      case 0: t[at] = static_cast<char>(rng.Next()); break;
      case 1: t.erase(at, 1 + rng.Below(16)); break;
      case 2: t.insert(at, t.substr(at, 1 + rng.Below(64))); break;
      case 3: t.insert(at, kHostile[rng.Below(kHostile.size())]); break;
      default: t.insert(at, std::string(1, "{}[]\",:"[rng.Below(7)])); break;
    }
  }
  return t;
}

// A document-level change: one value of the document replaced by a hostile one.
std::string MutateDocument(const std::string& text, Rng& rng) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return MutateBytes(text, rng);
  nlohmann::json flat = doc.flatten();
  if (flat.empty()) return MutateBytes(text, rng);
  auto it = flat.begin();
  std::advance(it, static_cast<long>(rng.Below(flat.size())));
  const std::string hostile = kHostile[rng.Below(kHostile.size())];
  // The text form keeps values nlohmann cannot hold (1e999); the rest is dumped around it.
  const std::string marker = "\"@@HOSTILE@@\"";
  it.value() = "@@HOSTILE@@";
  std::string out = flat.unflatten().dump(1);
  const size_t m = out.find(marker);
  if (m != std::string::npos) out.replace(m, marker.size(), hostile == "nan" || hostile == "inf" ? "\"" + hostile + "\"" : hostile);
  return out;
}

std::string Mutate(const std::string& text, Rng& rng) {
  return rng.Below(2) == 0 ? MutateBytes(text, rng) : MutateDocument(text, rng);
}

class Fuzz : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    eng::Assets::SetRoot(FUZZ_ASSET_ROOTS);
    eng::RegisterPhysicsComponents();
    eng::RegisterUiComponents();
    eng::RegisterAudioComponents();
    eng::RegisterRenderComponents();
    RegisterGameTypes();
  }
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("spindrel-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Runs `cases` mutations of `seed` through `load`, which returns the error text ("" when
  // accepted). An error must name a place: "FILE:LINE:COLUMN".
  void Run(const std::string& kind, const std::string& seed, int cases, const std::string& file,
           const std::function<std::string(const std::string&)>& load) {
    int refused = 0;
    for (int i = 0; i < cases; ++i) {
      Rng rng(static_cast<uint64_t>(i) + std::hash<std::string>{}(kind));
      const std::string text = Mutate(seed, rng);
      std::string error;
      try {
        error = load(text);
      } catch (const std::exception& e) {
        ADD_FAILURE() << kind << " case " << i << " threw " << e.what();
        continue;
      }
      if (error.empty()) continue;
      ++refused;
      EXPECT_EQ(error.find(file + ":"), 0u) << kind << " case " << i << ": " << error;
    }
    std::printf("fuzz %s: %d cases, %d refused, %d accepted, 0 crashes\n", kind.c_str(), cases, refused, cases - refused);
  }

  fs::path dir_;
};

TEST_F(Fuzz, ScenesAreCompiledOrRefusedWithAPlace) {
  for (const char* name : {"scenes/Logo.json", "scenes/Play.json"}) {
    const std::string file = eng::Assets::Resolve(name);
    ASSERT_FALSE(file.empty()) << name;
    const std::string seed = ReadFile(file);
    Run(name, seed, std::string(name) == "scenes/Logo.json" ? 300 : 60, "scene.json", [](const std::string& t) {
      eng::LoadError err;
      return eng::CompileScene(t, "scene.json", err) ? std::string() : err.Message();
    });
  }
}

TEST_F(Fuzz, MaterialsAreLoadedOrRefusedWithAPlace) {
  const std::string seed = ReadFile(eng::Assets::Resolve("materials/track_00.json"));
  const std::string path = (dir_ / "material.json").string();
  Run("material", seed, 300, path, [&](const std::string& t) {
    Write("material.json", t);
    std::string error;
    return eng::Material::LoadFile(path, error) ? std::string() : error;
  });
}

TEST_F(Fuzz, SettingsAreLoadedOrRefusedWithAPlace) {
  Run("integrity.json", ReadFile(eng::Assets::Resolve("config/integrity.json")), 300, "integrity.json",
      [](const std::string& t) { return save::ParseIntegrityConfig(t, "integrity.json").error; });
  const std::string path = (dir_ / "game.json").string();
  Run("game.json", ReadFile(eng::Assets::Resolve("config/game.json")), 300, path, [&](const std::string& t) {
    Write("game.json", t);
    std::string error;
    return GameConfig::Load(path, error) ? std::string() : error;
  });
}

TEST_F(Fuzz, ScenariosAreParsedOrRefusedWithAPlace) {
  std::string seed;
  for (const auto& entry : fs::directory_iterator(FUZZ_SCENARIO_DIR))
    if (entry.path().extension() == ".scn") seed += ReadFile(entry.path());
  ASSERT_FALSE(seed.empty());
  const std::string path = (dir_ / "s.scn").string();
  Run("scenario", seed, 300, path, [&](const std::string& t) {
    Write("s.scn", t);
    std::string error;
    return eng::Scenario::Load(path, error) ? std::string() : error;
  });
}

}  // namespace
