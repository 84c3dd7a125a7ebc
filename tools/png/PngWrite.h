#pragma once
// The asset generators' PNG writer: 8 bits a channel (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA),
// each row with the filter that leaves the smallest sum of differences, deflated by zlib at its
// strongest (the smaller of its two strategies). stb's writer makes files about half as large
// again; the game reads either the same.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pngwrite {

namespace detail {

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

inline bool Deflate(const std::vector<uint8_t>& raw, int strategy, std::vector<uint8_t>& out) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, strategy) != Z_OK) return false;
  out.resize(deflateBound(&z, static_cast<uLong>(raw.size())));
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

}  // namespace detail

/// Writes width x height pixels of the given channels (rows top first, no padding); false when
/// the file cannot be written.
inline bool Write(const std::string& path, int width, int height, int channels, const uint8_t* px) {
  using namespace detail;
  if (width <= 0 || height <= 0 || channels < 1 || channels > 4) return false;
  const size_t row = static_cast<size_t>(width) * channels;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * height);
  std::array<std::vector<uint8_t>, 5> tried;
  for (auto& t : tried) t.resize(row);
  const std::vector<uint8_t> zeros(row, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* cur = px + row * y;
    const uint8_t* up = y > 0 ? px + row * (y - 1) : zeros.data();
    long best = -1;
    int bestFilter = 0;
    for (int f = 0; f < 5; ++f) {
      long sum = 0;
      for (size_t i = 0; i < row; ++i) {
        const int a = i >= static_cast<size_t>(channels) ? cur[i - channels] : 0;
        const int b = up[i];
        const int c = i >= static_cast<size_t>(channels) ? up[i - channels] : 0;
        const int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : Paeth(a, b, c);
        const uint8_t v = static_cast<uint8_t>(cur[i] - pred);
        tried[f][i] = v;
        sum += v < 128 ? v : 256 - v;
      }
      if (best < 0 || sum < best) {
        best = sum;
        bestFilter = f;
      }
    }
    raw.push_back(static_cast<uint8_t>(bestFilter));
    raw.insert(raw.end(), tried[bestFilter].begin(), tried[bestFilter].end());
  }
  std::vector<uint8_t> idat, other;
  if (!Deflate(raw, Z_DEFAULT_STRATEGY, idat)) return false;
  if (Deflate(raw, Z_FILTERED, other) && other.size() < idat.size()) idat.swap(other);

  static constexpr uint8_t kColourType[5] = {0, 0, 4, 2, 6};
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(width));
  Put32(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, kColourType[channels], 0, 0, 0});
  Chunk(file, "IHDR", ihdr);
  Chunk(file, "IDAT", idat);
  Chunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

}  // namespace pngwrite
