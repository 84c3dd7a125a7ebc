#pragma once
// Shared by the audio tests: writing small sound files, a scratch folder per test, and the
// game's generated clips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audio_test {

namespace fs = std::filesystem;

constexpr int kRate = 44100;

/// A folder of its own for the running test (tests run in parallel), removed by the caller.
inline fs::path ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(::testing::TempDir()) /
                 (std::string("spindrel_audio_") + info->test_suite_name() + "_" + info->name() + "_" +
                  std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));  // (insert trips a g++ 12 false warning)
}

struct WavFormat {
  int rate = kRate;
  int channels = 1;
  int bits = 16;        ///< 8, 16 or 32 (32 = float)
  bool listChunk = false;  ///< an odd-sized LIST chunk before the data, as editors write
};

/// A WAV of `frames` frames; sample(i) gives frame i's value in [-1, 1] (every channel alike).
template <class F>
std::vector<uint8_t> MakeWav(const WavFormat& wavFormat, size_t frames, F sample) {
  const int bytesPer = wavFormat.bits / 8;
  const uint32_t dataBytes = static_cast<uint32_t>(frames * wavFormat.channels * bytesPer);
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);  // patched below
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, wavFormat.bits == 32 ? 3 : 1);
  Put16(b, wavFormat.channels);
  Put32(b, wavFormat.rate);
  Put32(b, wavFormat.rate * wavFormat.channels * bytesPer);
  Put16(b, wavFormat.channels * bytesPer);
  Put16(b, wavFormat.bits);
  if (wavFormat.listChunk) {
    PutTag(b, "LIST");
    Put32(b, 5);
    for (uint8_t c : {'I', 'N', 'F', 'O', 'x', '\0'}) b.push_back(c);  // 5 bytes and a pad byte
  }
  PutTag(b, "data");
  Put32(b, dataBytes);
  for (size_t i = 0; i < frames; ++i) {
    const double v = sample(i);
    for (int c = 0; c < wavFormat.channels; ++c) {
      if (wavFormat.bits == 8) {
        b.push_back(static_cast<uint8_t>(std::lround(128.0 + v * 127.0)));
      } else if (wavFormat.bits == 16) {
        Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
      } else {
        const float f = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put32(b, u);
      }
    }
  }
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);  // little-endian host
  return b;
}

inline void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// A quiet 440 Hz tone of the given length, 16-bit mono.
inline std::vector<uint8_t> ToneWav(double seconds) {
  return MakeWav({}, static_cast<size_t>(std::lround(seconds * kRate)),
                 [](size_t i) { return 0.5 * std::sin(2.0 * M_PI * 440.0 * i / kRate); });
}

/// The 16-bit samples of a mono 16-bit WAV (the layout the generator writes).
inline std::vector<int16_t> ReadMono16(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  if (b.size() < 44) return out;
  out.resize((b.size() - 44) / 2);
  std::memcpy(out.data(), b.data() + 44, out.size() * 2);
  return out;
}

}  // namespace audio_test
