// Sound as the device really mixes it: SDL's disk driver writes every mixed sample to a file
// (raw 16-bit stereo, faster than real time), and the tests read back what was heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "AudioTestSupport.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Asset.h"

namespace {

using namespace audio_test;
using eng::AudioSource;

class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ScratchDir();
    raw_ = dir_ / "mixed.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    eng::RegisterAudioComponents();
    eng::Assets::SetRoot(std::string(SPINDREL_TEST_ASSETS) + ":" + dir_.string());
    eng::Audio::Init(false);
    ASSERT_TRUE(eng::Audio::IsOpen());
  }
  void TearDown() override {
    eng::Audio::Shutdown();
    eng::Assets::Clear();
    fs::remove_all(dir_);
  }

  /// Stereo frames the driver has written so far.
  size_t WrittenFrames() const {
    std::error_code ec;
    const auto bytes = fs::file_size(raw_, ec);
    return ec ? 0 : static_cast<size_t>(bytes / 4);
  }
  /// Waits until the mixer has got `frames` frames further than `from`.
  void MixUntil(size_t from, size_t frames) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (WrittenFrames() < from + frames) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the disk driver stopped writing";
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  /// Closes the device and returns the left channel of everything it mixed.
  std::vector<int16_t> Finish() {
    eng::Audio::Shutdown();
    std::ifstream in(raw_, std::ios::binary);
    std::vector<int16_t> stereo;
    int16_t frame[2];
    std::vector<int16_t> left;
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
    return left;
  }
  static int PeakOf(const std::vector<int16_t>& s, size_t from = 0) {
    int peak = 0;
    for (size_t i = from; i < s.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
  }

  fs::path dir_, raw_;
  AudioSource src_;
};

TEST_F(DiskAudio, EffectIsHeardAndMutedEffectIsNot) {
  src_.SetClipPath("audio/sfx_0_coin.wav");
  ASSERT_TRUE(src_.Clip());
  const size_t clipFrames = static_cast<size_t>(src_.Clip()->Length() * kRate);

  src_.SetMute(true);
  size_t start = WrittenFrames();
  src_.Play();
  MixUntil(start, clipFrames + kRate / 10);
  EXPECT_FALSE(src_.IsPlaying());
  const size_t mutedEnd = WrittenFrames();

  src_.SetMute(false);
  start = WrittenFrames();
  src_.Play();
  MixUntil(start, clipFrames + kRate / 10);
  const auto left = Finish();
  ASSERT_GT(left.size(), mutedEnd);
  EXPECT_EQ(PeakOf(std::vector<int16_t>(left.begin(), left.begin() + static_cast<long>(mutedEnd))), 0)
      << "a muted source must be silent";
  EXPECT_GT(PeakOf(left, mutedEnd), 10000) << "the coin effect must be audible";
}

// A looping clip of 60 s that rises from 1000 to 31000: every sample tells how far into the
// clip it was, and none is silent. (The disk driver mixes ~300x faster than real time, so a
// slow test thread may see it wrap: everything below is counted modulo its length.)
struct Ramp {
  static constexpr double kLow = 1000.0, kHigh = 31000.0;
  size_t n = static_cast<size_t>(60.0 * kRate);
  double Value(double pos) const { return kLow + (kHigh - kLow) * std::fmod(pos, static_cast<double>(n)) / n; }
  double Pos(int16_t value) const { return (value - kLow) / (kHigh - kLow) * n; }
  void Write(const fs::path& path) const {
    WriteFile(path, MakeWav({}, n, [this](size_t i) { return Value(static_cast<double>(i)) / 32767.0; }));
  }
  /// Frames from a to b going forward round the loop.
  size_t Ahead(double a, double b) const {
    const double d = std::fmod(b - a, static_cast<double>(n));
    return static_cast<size_t>(d < 0 ? d + n : d);
  }
};

TEST_F(DiskAudio, MutedMusicKeepsItsPlace) {
  const Ramp ramp;
  ramp.Write(dir_ / "ramp.wav");
  src_.SetClipPath("ramp.wav");
  ASSERT_TRUE(src_.Clip());
  src_.SetLoop(true);
  src_.SetMute(true);
  const size_t before = WrittenFrames();
  src_.Play();
  const size_t after = WrittenFrames();
  MixUntil(after, 2 * kRate);
  src_.SetMute(false);
  EXPECT_TRUE(src_.IsPlaying());
  const size_t unmuted = WrittenFrames();
  MixUntil(unmuted, kRate / 2);
  const auto left = Finish();

  size_t first = 0;
  while (first < left.size() && left[first] == 0) ++first;
  ASSERT_LT(first + kRate / 4, left.size()) << "nothing was heard after unmuting";
  EXPECT_GE(first + 8192, unmuted) << "heard before it was unmuted";
  // The clip's start, counted back from the first audible sample, falls between the two file
  // sizes read around Play (the driver's buffers and stdio lag by a few thousand frames).
  const double at = ramp.Pos(left[first]);
  const size_t slack = 8192;
  EXPECT_LE(ramp.Ahead(static_cast<double>(before) - slack, static_cast<double>(first) - at),
            after - before + 2 * slack)
      << "unmuting must pick the clip up where the mixer had got to, not start it over";
  // And it goes on from there, sample after sample.
  for (size_t k = 1; k < static_cast<size_t>(kRate / 4); k += 997)
    EXPECT_NEAR(left[first + k], ramp.Value(at + k), 2.5) << k;
}

TEST_F(DiskAudio, PauseAllHoldsTheMixAndResumesWhereItWas) {
  const Ramp ramp;
  ramp.Write(dir_ / "ramp.wav");
  src_.SetClipPath("ramp.wav");
  src_.SetLoop(true);
  AudioSource held;  // paused on its own before focus is lost: must stay quiet after it returns
  held.SetClipPath("ramp.wav");
  held.Play();
  held.Pause();
  src_.Play();
  MixUntil(WrittenFrames(), kRate / 2);
  eng::Audio::PauseAll(true);
  MixUntil(WrittenFrames(), kRate);
  eng::Audio::PauseAll(false);
  MixUntil(WrittenFrames(), kRate / 2);
  const auto left = Finish();

  // Sound, then a silent stretch while paused, then the same ramp again from where it stopped.
  size_t start = 0;
  while (start < left.size() && left[start] == 0) ++start;
  size_t gap = start;
  while (gap < left.size() && left[gap] != 0) ++gap;
  size_t resume = gap;
  while (resume < left.size() && left[resume] == 0) ++resume;
  ASSERT_LT(resume + kRate / 4, left.size()) << "nothing was heard after resuming";
  EXPECT_GT(resume - gap, static_cast<size_t>(kRate / 2)) << "the mix went on while paused";
  EXPECT_NEAR(left[resume], left[gap - 1], 2.0) << "resumed somewhere else";
  const double at = ramp.Pos(left[resume]);
  for (size_t k = 1; k < static_cast<size_t>(kRate / 4); k += 997)
    EXPECT_NEAR(left[resume + k], ramp.Value(at + k), 2.5) << "the held source joined in";
}

}  // namespace
