// gen_audio: writes the game's sound effects and music loops as 16-bit mono WAV files.
//   gen_audio <output folder>
// Run by the build; the same build always writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Clips.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "gen_audio: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
    return 1;
  }
  auto clips = gen::EffectClips();
  for (auto& m : gen::MusicClips()) clips.push_back(std::move(m));
  for (const auto& clip : clips) {
    const std::string path = (out / clip.name).string();
    if (!gen::WriteWav(path, clip.samples)) {
      std::fprintf(stderr, "gen_audio: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
