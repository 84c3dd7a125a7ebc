// Draws the application icon at the sizes desktop menus ask for: a rounded badge with an evening
// sky, the road curving over the crest of its drum, and the ball on it. Drawn from signed distances
// at each size (not scaled down from one picture), so small sizes stay crisp.
// Usage: gen_icons OUTPUT_FOLDER SIZE...   writes OUTPUT_FOLDER/icon_SIZE.png for each size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/png/PngWrite.h"

namespace {

struct Rgba {
  float r, g, b, a;
};

Rgba Over(Rgba top, Rgba below) {
  const float a = top.a + below.a * (1.0f - top.a);
  if (a <= 0.0f) return {0, 0, 0, 0};
  auto mix = [&](float t, float b) { return (t * top.a + b * below.a * (1.0f - top.a)) / a; };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

Rgba Lerp(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Coverage of a shape from its signed distance (in pixels, < 0 inside).
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float RoundedBox(float x, float y, float c, float half, float r) {
  const float qx = std::abs(x - c) - (half - r), qy = std::abs(y - c) - (half - r);
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// One pixel of the icon, in units where the icon spans 0..1 (y down); px is one pixel in those units.
Rgba Shade(float u, float v, float px) {
  const Rgba sky_top{0.16f, 0.20f, 0.45f, 1}, sky_low{0.98f, 0.55f, 0.35f, 1};
  const Rgba drum{0.20f, 0.22f, 0.30f, 1}, road{0.33f, 0.35f, 0.42f, 1}, kerb{0.96f, 0.96f, 0.98f, 1};
  const Rgba lane{1.0f, 0.85f, 0.25f, 1}, ball{0.95f, 0.25f, 0.30f, 1}, shine{1, 1, 1, 1};

  const float badge = RoundedBox(u, v, 0.5f, 0.47f, 0.12f) / px;
  if (Cover(badge) <= 0.0f) return {0, 0, 0, 0};

  Rgba c = Lerp(sky_top, sky_low, std::clamp((v - 0.05f) / 0.6f, 0.0f, 1.0f));
  // The drum: a big circle whose crest sits a little above the middle.
  const float cx = 0.5f, cy = 1.45f, radius = 1.0f;
  const float dDrum = (std::hypot(u - cx, v - cy) - radius) / px;
  c = Over({drum.r, drum.g, drum.b, Cover(dDrum)}, c);
  // The road: a band narrowing towards the crest, with kerbs and a lane mark.
  const float depth = std::clamp((v - 0.45f) / 0.55f, 0.0f, 1.0f);  // 0 at the crest, 1 at the bottom
  const float halfWidth = 0.10f + 0.30f * depth;
  const float dx = std::abs(u - 0.5f);
  const float inside = std::max(dx - halfWidth, dDrum * px) / px;
  c = Over({road.r, road.g, road.b, Cover(inside)}, c);
  const float kerbW = 0.02f + 0.03f * depth;
  const float dKerb = std::max(std::abs(dx - halfWidth) - kerbW * 0.5f, dDrum * px) / px;
  c = Over({kerb.r, kerb.g, kerb.b, Cover(dKerb)}, c);
  const float dash = std::fmod(std::max(v - 0.45f, 0.0f) * (6.0f - 3.0f * depth), 1.0f);
  if (px < 0.03f && dash < 0.5f) {
    const float dLane = std::max(dx - (0.006f + 0.012f * depth), dDrum * px) / px;
    c = Over({lane.r, lane.g, lane.b, Cover(dLane)}, c);
  }
  // The ball, low on the road, with a highlight.
  const float bx = 0.56f, by = 0.70f, br = 0.15f;
  const float dShadow = (std::hypot((u - bx) * 1.0f, (v - (by + br * 0.95f)) * 3.5f) - br * 0.9f) / px;
  c = Over({0, 0, 0, 0.35f * Cover(dShadow)}, c);
  const float dBall = (std::hypot(u - bx, v - by) - br) / px;
  const float light = std::clamp(1.0f - std::hypot(u - (bx - 0.05f), v - (by - 0.05f)) / (br * 1.6f), 0.0f, 1.0f);
  c = Over({ball.r * (0.6f + 0.4f * light), ball.g * (0.6f + 0.4f * light), ball.b * (0.6f + 0.4f * light),
            Cover(dBall)},
           c);
  const float dShine = (std::hypot(u - (bx - 0.05f), v - (by - 0.06f)) - br * 0.28f) / px;
  c = Over({shine.r, shine.g, shine.b, 0.8f * Cover(dShine)}, c);
  c.a *= Cover(badge);
  return c;
}

bool WriteIcon(const std::filesystem::path& folder, int size) {
  // Four samples a pixel smooth the edges that are thinner than the distance fields see.
  std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4);
  const float step = 1.0f / size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (int s = 0; s < 4; ++s) {
        const float u = (x + 0.25f + 0.5f * (s % 2)) * step, v = (y + 0.25f + 0.5f * (s / 2)) * step;
        const Rgba c = Shade(u, v, step);
        sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
      }
      unsigned char* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      const float a = sum.a / 4.0f;
      auto channel = [&](float premultiplied) {
        const float value = sum.a > 0.0f ? premultiplied / sum.a : 0.0f;
        return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
      };
      p[0] = channel(sum.r);
      p[1] = channel(sum.g);
      p[2] = channel(sum.b);
      p[3] = static_cast<unsigned char>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    }
  const std::string path = (folder / ("icon_" + std::to_string(size) + ".png")).string();
  if (!pngwrite::Write(path, size, size, 4, px.data())) {
    std::fprintf(stderr, "gen_icons: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gen_icons OUTPUT_FOLDER SIZE...\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (!end || *end || size < 8 || size > 1024) {
      std::fprintf(stderr, "gen_icons: a size is a whole number from 8 to 1024 (got '%s')\n", argv[i]);
      return 2;
    }
    if (!WriteIcon(out, static_cast<int>(size))) return 1;
  }
  return 0;
}
