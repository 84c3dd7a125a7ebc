// Audio clips without a device: lengths read from WAV and Ogg Vorbis files of several layouts,
// and files that cannot be read, refused with their path and the reason.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"

namespace {

using namespace audio_test;
using eng::AudioClip;

// Each test writes small audio files into a fresh scratch directory, loads them by relative path
// through the asset root set here, and compares the clip or the error text with what was written.
// No audio device is opened. The asset root is shared by the whole process, so teardown clears the
// assets before it deletes the directory behind them.
class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::RegisterAudioComponents();
    dir_ = ScratchDir();
    eng::Assets::SetRoot(dir_.string());
  }
  void TearDown() override {
    eng::Assets::Clear();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

struct LayoutCase {
  const char* name;
  WavFormat wavFormat;
  double seconds;
};

TEST_F(ClipTest, WavLengthFromEveryLayout) {
  const LayoutCase cases[] = {
      {"mono16", {}, 1.5},
      {"stereo16", {kRate, 2, 16, false}, 0.25},
      {"mono8_22k", {22050, 1, 8, false}, 2.0},
      {"float48k", {48000, 2, 32, false}, 0.5},
      {"list_chunk_first", {kRate, 1, 16, true}, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A frame is one sample per channel, so the channel count stays out of the sum: 2.0 s at 22050
    // Hz is 44100 frames, in stereo too. Rounding keeps a product just under a whole number from
    // losing a frame.
    const size_t frames = static_cast<size_t>(std::lround(c.seconds * c.wavFormat.rate));
    WriteFile(dir_ / (std::string(c.name) + ".wav"), MakeWav(c.wavFormat, frames, [](size_t) { return 0.25; }));
    std::string error;
    auto clip = eng::Assets::Load<AudioClip>(std::string(c.name) + ".wav", error);
    ASSERT_TRUE(clip) << error;
    // The tolerance is tighter than one frame (about 2e-5 s at 48 kHz), so a length off by a
    // single frame fails.
    EXPECT_NEAR(clip->Length(), c.seconds, 1e-6);
    EXPECT_EQ(clip->SampleRate(), c.wavFormat.rate);
    EXPECT_EQ(clip->Channels(), c.wavFormat.channels);
  }
}

struct BadCase {
  const char* file;
  std::vector<uint8_t> bytes;
  const char* reason;
};

TEST_F(ClipTest, UnreadableFilesNamePathAndReason) {
  auto noData = ToneWav(0.1);
  noData.resize(36);  // header and format, the data chunk cut off
  auto noChannels = ToneWav(0.1);
  // Byte 22 is the low byte of the little-endian channel count, which follows the format tag at
  // byte 20.
  noChannels[22] = 0;
  auto mp3InWav = ToneWav(0.1);
  mp3InWav[20] = 0x55;  // a format tag SDL cannot decode
  const std::string text = "definitely not audio";
  const BadCase cases[] = {
      {"empty.wav", {}, "empty"},
      {"text.ogg", std::vector<uint8_t>(text.begin(), text.end()), "not a WAV or Ogg Vorbis file"},
      {"cut.wav", noData, "no data chunk"},
      {"zero_channels.wav", noChannels, "0 channels"},
      {"mp3.wav", mp3InWav, "encoding not readable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(dir_ / c.file, c.bytes);
    // Declared afresh for each case, so a message left by the previous file cannot satisfy the
    // checks.
    std::string error;
    EXPECT_FALSE(eng::Assets::Load<AudioClip>(c.file, error));
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(eng::Assets::Load<AudioClip>("audio/missing.wav", error));
  EXPECT_NE(error.find("audio/missing.wav"), std::string::npos) << error;
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

#ifdef SPINDREL_TEST_OGG
TEST_F(ClipTest, OggVorbisLengthFromItsLastPage) {
  WriteOgg(dir_ / "tone.ogg", 1.25, 22050, [](double t) { return 0.3 * std::sin(2.0 * M_PI * 440.0 * t); });
  std::string error;
  auto clip = eng::Assets::Load<AudioClip>("tone.ogg", error);
  ASSERT_TRUE(clip) << error;
  // 1.25 s at 22050 Hz is 27562.5 frames, so an exact match is impossible; a millisecond allows
  // about 22 frames.
  EXPECT_NEAR(clip->Length(), 1.25, 1e-3);
  EXPECT_EQ(clip->SampleRate(), 22050);
  EXPECT_EQ(clip->Channels(), 1);
}
#endif

}  // namespace
