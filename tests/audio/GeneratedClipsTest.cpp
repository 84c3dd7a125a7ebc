// The game's own clips as the build generates them: all there, audible, never clipped, the
// effects short, the music loops long enough and without a seam, the output repeatable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "AudioTestSupport.h"
#include "engine/audio/AudioClip.h"

namespace {

using namespace audio_test;

const fs::path kAudio = fs::path(SPINDREL_TEST_ASSETS) / "audio";

struct Expect {
  const char* file;
  double minSeconds, maxSeconds;
};

const Expect kClips[] = {
    {"sfx_0_coin.wav", 0.1, 1.0},        {"sfx_1_crash.wav", 0.2, 1.5},   {"sfx_2_jump.wav", 0.1, 1.0},
    {"sfx_3_fence.wav", 0.05, 0.5},      {"sfx_4_levelup.wav", 0.3, 2.0}, {"sfx_5_click.wav", 0.01, 0.2},
    {"sfx_6_reward_coin.wav", 0.1, 1.0}, {"sfx_7_tick.wav", 0.01, 0.1},   {"sfx_8_best.wav", 0.5, 3.0},
    {"music_0_menu.ogg", 20.0, 60.0},    {"music_1_run.ogg", 20.0, 60.0},
};

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

TEST(GeneratedClips, EachIsThereAudibleUnclippedAndOfItsLength) {
  for (const Expect& e : kClips) {
    SCOPED_TRACE(e.file);
    std::string error;
    auto clip = eng::AudioClip::Load((kAudio / e.file).string(), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->SampleRate(), 44100);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_GE(clip->Length(), e.minSeconds);
    EXPECT_LE(clip->Length(), e.maxSeconds);

    const auto s = ReadMono16(kAudio / e.file);
    ASSERT_FALSE(s.empty());
    int peak = 0;
    for (int16_t x : s) peak = std::max(peak, std::abs(static_cast<int>(x)));
    EXPECT_GT(peak, 8000) << "too quiet";
    EXPECT_LT(peak, 32000) << "clipped or at the edge of clipping";
    EXPECT_GT(Rms(s, 0, s.size()), 600.0) << "near silent";
  }
}

TEST(GeneratedClips, MusicLoopsWithoutASeam) {
  for (const char* file : {"music_0_menu.ogg", "music_1_run.ogg"}) {
    SCOPED_TRACE(file);
    const auto s = ReadMono16(kAudio / file);
    ASSERT_GT(s.size(), 20u * kRate);
    // The step from the last sample back to the first is no bigger than the steps inside.
    std::vector<int> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000), steps.end());
    const int p999 = steps[steps.size() * 999 / 1000];
    EXPECT_LE(std::abs(s.front() - s.back()), p999);
    // No fade at either end: the loop plays through its seam at full level.
    const double whole = Rms(s, 0, s.size());
    EXPECT_GT(Rms(s, 0, kRate / 4), 0.3 * whole);
    EXPECT_GT(Rms(s, s.size() - kRate / 4, s.size()), 0.3 * whole);
  }
}

TEST(GeneratedClips, GeneratorWritesTheSameBytesEveryTime) {
  const fs::path dir = ScratchDir();
  const std::string command = std::string("'") + SPINDREL_GEN_AUDIO + "' '" + dir.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const Expect& e : kClips) {
    SCOPED_TRACE(e.file);
    std::ifstream a(kAudio / e.file, std::ios::binary), b(dir / e.file, std::ios::binary);
    const std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
    EXPECT_FALSE(x.empty());
    EXPECT_TRUE(x == y);
  }
  fs::remove_all(dir);
}

}  // namespace
