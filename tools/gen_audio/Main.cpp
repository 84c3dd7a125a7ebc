// gen_audio: writes the game's sound effects as 16-bit mono WAV files (decoded once, held in
// memory, played at once) and its music loops as mono Ogg Vorbis (streamed while they play).
//   gen_audio <output folder>
// Run by the build; the same build always writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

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
    const bool ogg = path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
    // Quality 0.3 (about 80 kbit/s for this mono music): a tenth of the WAV, no audible loss.
    if (!(ogg ? gen::WriteOgg(path, clip.samples, 0.3f) : gen::WriteWav(path, clip.samples))) {
      std::fprintf(stderr, "gen_audio: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  // The folder is the generator's own: a clip it no longer writes (music once kept as WAV) must
  // not linger there and be installed.
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator(out, ec)) {
    bool written = false;
    for (const auto& clip : clips) written = written || clip.name == entry.path().filename().string();
    if (!written && entry.is_regular_file()) stale.push_back(entry.path());
  }
  for (const auto& path : stale) std::filesystem::remove(path, ec);
  return 0;
}
