// 16-bit mono PCM WAV writer.
#include <cstdio>
#include <memory>

#include "Synth.h"

namespace gen {
namespace {
// Builds a complete mono 16-bit WAV in memory, header first and samples after it, then writes it
// with one call. The append helpers put numbers low byte first, as the format requires, whatever
// the byte order of the machine.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
}  // namespace

bool WriteWav(const std::string& path, const Samples& s) {
  const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + dataBytes);
  PutTag(b, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the samples.
  Put32(b, 36 + dataBytes);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, kRate);
  Put32(b, kRate * 2);
  Put16(b, 2);
  Put16(b, 16);
  PutTag(b, "data");
  Put32(b, dataBytes);
  for (float x : s) {
    // Limits first, so 1.5 becomes 32767 instead of overflowing 16 bits.
    const double clamped = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(x)));
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0))));
  }
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  return std::fwrite(b.data(), 1, b.size(), f.get()) == b.size();
}

}  // namespace gen
