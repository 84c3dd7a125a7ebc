#pragma once
// Shared by the audio tests: writing small sound files, a scratch folder per test, and the
// game's generated clips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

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

/// The 16-bit samples of a mono 16-bit WAV (the layout the generator writes), or of a mono
/// Ogg Vorbis file, decoded.
inline std::vector<int16_t> ReadMono16(const fs::path& path) {
  if (path.extension() == ".ogg") {
    std::vector<int16_t> out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    char buf[8192];
    int section = 0;
    long got = 0;
    while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0) {
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(got) / 2);
      std::memcpy(out.data() + at, buf, static_cast<size_t>(got));
    }
    ov_clear(&vf);
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  if (b.size() < 44) return out;
  out.resize((b.size() - 44) / 2);
  std::memcpy(out.data(), b.data() + 44, out.size() * 2);
  return out;
}

/// Encodes seconds of mono sound as Ogg Vorbis, the way any encoder would; sample(t) gives the
/// value in [-1, 1] at t seconds.
template <class F>
void WriteOgg(const fs::path& path, double seconds, int rate, F sample) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  ASSERT_EQ(vorbis_encode_init_vbr(&vi, 1, rate, 0.3f), 0);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  std::ofstream out(path, std::ios::binary);
  ogg_page og;
  ogg_packet op;
  auto writePage = [&] {
    out.write(reinterpret_cast<const char*>(og.header), og.header_len);
    out.write(reinterpret_cast<const char*>(og.body), og.body_len);
  };
  ogg_packet h, hc, hcode;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hcode);
  while (ogg_stream_flush(&os, &og)) writePage();
  const long total = std::lround(seconds * rate);
  long done = 0;
  bool eos = false;
  while (!eos) {
    const long n = std::min<long>(1024, total - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) buf[0][i] = static_cast<float>(sample(static_cast<double>(done + i) / rate));
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          writePage();
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
}

}  // namespace audio_test
