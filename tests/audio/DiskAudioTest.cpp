// Sound as the device really mixes it: SDL's disk driver writes every mixed sample to a file
// (raw 16-bit stereo, faster than real time), and the tests read back what was heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "AudioTestSupport.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioState.h"
#include "engine/core/Asset.h"
#include "engine/platform/Log.h"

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

// --- Streamed clips: Ogg Vorbis music on the mixer's music stream ---

/// Sign changes in s[from, from + n): twice the frequency times the seconds.
size_t Crossings(const std::vector<int16_t>& s, size_t from, size_t n) {
  size_t c = 0;
  for (size_t i = from + 1; i < std::min(s.size(), from + n); ++i) c += (s[i - 1] < 0) != (s[i] < 0);
  return c;
}

TEST_F(DiskAudio, StreamedMusicIsHeardAndIsNotHeldInMemory) {
  src_.SetClipPath("audio/music_0_menu.ogg");
  ASSERT_TRUE(src_.Clip());
  EXPECT_TRUE(src_.Clip()->Streamed());
  EXPECT_EQ(src_.Clip()->Chunk(), nullptr) << "music must not be decoded whole";
  src_.SetLoop(true);
  src_.SetVolume(0.55f);
  const size_t start = WrittenFrames();
  src_.Play();
  MixUntil(start, kRate);
  EXPECT_TRUE(src_.IsPlaying());
  const auto left = Finish();
  EXPECT_GT(PeakOf(left, start), 3000) << "the menu music must be audible";
}

// Muted, a stream goes on decoding: a looping clip that is 300 Hz for its first 2 s and 1200 Hz
// after, unmuted 2.5 s in, sounds the pitch of where the stream has got to (counted from the
// frames the device wrote, modulo the loop), not the clip's start again. (The disk driver mixes
// far faster than real time, so a slow test thread may see it wrap.)
TEST_F(DiskAudio, MutedStreamKeepsItsPlace) {
  constexpr double kLoop = 30.0;
  WriteOgg(dir_ / "two_pitches.ogg", kLoop, kRate,
           [](double t) { return 0.5 * std::sin(2.0 * M_PI * (t < 2.0 ? 300.0 : 1200.0) * t); });
  src_.SetClipPath("two_pitches.ogg");
  ASSERT_TRUE(src_.Clip() && src_.Clip()->Streamed());
  src_.SetLoop(true);
  src_.SetMute(true);
  const size_t start = WrittenFrames();
  src_.Play();
  MixUntil(start, static_cast<size_t>(2.5 * kRate));
  EXPECT_TRUE(src_.IsPlaying()) << "muted is still playing";
  const size_t unmuted = WrittenFrames();
  src_.SetMute(false);
  MixUntil(unmuted, kRate / 2);
  const auto left = Finish();
  ASSERT_GT(left.size(), unmuted);
  EXPECT_EQ(PeakOf(std::vector<int16_t>(left.begin(), left.begin() + static_cast<long>(unmuted))), 0)
      << "a muted stream must be silent";
  size_t first = unmuted;
  while (first < left.size() && std::abs(left[first]) < 1000) ++first;
  ASSERT_LT(first + kRate / 10, left.size()) << "nothing was heard after unmuting";
  // 1200 Hz: about 240 sign changes in 0.1 s; 300 Hz about 60. Near a change of pitch the
  // driver's lag (a few thousand frames) leaves it open.
  const double slack = 8192 + kRate / 10;
  const double at = std::fmod(static_cast<double>(first - start), kLoop * kRate);
  const bool high = Crossings(left, first, kRate / 10) > 150;
  if (at > 2.0 * kRate + slack && at < kLoop * kRate - slack) {
    EXPECT_TRUE(high) << "unmuting started the stream over";
  } else if (at > slack && at < 2.0 * kRate - slack) {
    EXPECT_FALSE(high) << "the stream is not where the device has got to";
  }
}

// A streamed loop plays past its end; pausing everything holds it; a second streamed source
// takes the one stream over and the first reads as stopped.
TEST_F(DiskAudio, StreamLoopsPausesAndIsTakenOver) {
  WriteOgg(dir_ / "short.ogg", 0.5, kRate, [](double t) { return 0.5 * std::sin(2.0 * M_PI * 440.0 * t); });
  src_.SetClipPath("short.ogg");
  src_.SetLoop(true);
  src_.Play();
  MixUntil(WrittenFrames(), 2 * kRate);
  EXPECT_TRUE(src_.IsPlaying()) << "a looping stream ends";
  eng::Audio::PauseAll(true);
  const size_t pausedAt = WrittenFrames() + 8192;  // the driver's buffers lag behind
  MixUntil(WrittenFrames(), kRate);
  const size_t resumedAt = WrittenFrames();
  eng::Audio::PauseAll(false);
  MixUntil(resumedAt, kRate / 2);

  AudioSource other;
  other.SetClipPath("short.ogg");
  other.Play();
  EXPECT_TRUE(other.IsPlaying());
  EXPECT_FALSE(src_.IsPlaying()) << "two sources cannot hold the one stream";
  other.Stop();
  EXPECT_FALSE(other.IsPlaying());
  src_.Play();  // takes it back
  EXPECT_TRUE(src_.IsPlaying());

  const auto left = Finish();
  ASSERT_GT(left.size(), resumedAt + kRate / 4);
  EXPECT_GT(PeakOf(std::vector<int16_t>(left.begin() + kRate, left.begin() + static_cast<long>(std::min(pausedAt - 8192, left.size())))), 8000)
      << "silent after the first pass of the loop";
  EXPECT_EQ(PeakOf(std::vector<int16_t>(left.begin() + static_cast<long>(pausedAt), left.begin() + static_cast<long>(resumedAt))), 0)
      << "the stream went on while everything was paused";
  EXPECT_GT(PeakOf(left, resumedAt + 8192), 8000) << "the stream did not resume";
}

namespace {

// The mixer library is opened only with a device; when it cannot be, the game says so once and
// plays on in silence, keeping time as a headless run does, and a later open finds it again.
TEST(MixerLibrary, AMissingMixerMeansSilencePlayedOnTimeAndOneLine) {
  const fs::path dir = ScratchDir();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir / "mixed.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  eng::RegisterAudioComponents();
  eng::Assets::SetRoot(std::string(SPINDREL_TEST_ASSETS) + ":" + dir.string());
  // A library that is not there, and one that loads but is no mixer (SDL itself, always present).
  for (auto [library, why] : {std::pair{"libSDL2_mixer-absent.so.0", "cannot load the sound mixer libSDL2_mixer-absent.so.0"},
                              std::pair{"libSDL2-2.0.so.0", "the sound mixer libSDL2-2.0.so.0 has no Mix_"}}) {
    SCOPED_TRACE(library);
    eng::audio_detail::UseMixerLibrary(library);
    fs::remove(dir / "game.log");
    eng::log::Init(dir / "game.log");
    eng::Audio::Init(false);
    eng::log::Shutdown();
    std::ifstream logged(dir / "game.log");
    const std::string said((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(eng::Audio::IsOpen());
    EXPECT_NE(said.find(why), std::string::npos) << said;
    EXPECT_NE(said.find("running silent"), std::string::npos) << said;
    {
      AudioSource src;
      src.SetClipPath("audio/sfx_0_coin.wav");
      ASSERT_TRUE(src.Clip());
      src.Play();
      EXPECT_TRUE(src.IsPlaying()) << "a silent source still plays on the audio clock";
      src.Stop();
    }
    eng::Audio::Shutdown();
  }

  eng::audio_detail::UseMixerLibrary("libSDL2_mixer-2.0.so.0");
  eng::Audio::Init(false);
  EXPECT_TRUE(eng::Audio::IsOpen()) << "the mixer was not found again";
  eng::Audio::Shutdown();
  eng::Assets::Clear();
  fs::remove_all(dir);
}

}  // namespace
