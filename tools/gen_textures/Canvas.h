#pragma once
// A tiny vector painter for the texture generator: shapes are signed distance functions in
// pixel units (negative inside), painted with one pixel of anti-aliasing and composited over
// what is there. Image coordinates: x right, y down, pixel centres at +0.5.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace gen {

using glm::vec2;

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
};

/// 0xRRGGBB with an opacity.
inline Color Hex(uint32_t rgb, float a = 1.0f) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
inline Color Mix(Color x, Color y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// --- Distances (pixels; negative inside) ---

inline float Circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }
inline float Ring(vec2 p, vec2 c, float r, float thickness) { return std::abs(glm::length(p - c) - r) - thickness * 0.5f; }
inline float Box(vec2 p, vec2 c, vec2 half, float radius = 0.0f) {
  const vec2 q = glm::abs(p - c) - (half - vec2(radius));
  return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
inline float Segment(vec2 p, vec2 a, vec2 b, float thickness) {
  const vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-9f), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - thickness * 0.5f;
}
/// Any simple polygon (even-odd inside test).
inline float Polygon(vec2 p, const std::vector<vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const vec2 e = v[j] - v[i], w = p - v[i];
    const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
/// A polyline of capsules.
inline float Polyline(vec2 p, const std::vector<vec2>& pts, float thickness) {
  float d = 1e9f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) d = std::min(d, Segment(p, pts[i], pts[i + 1], thickness));
  return d;
}
inline vec2 Rotate(vec2 p, vec2 c, float radians) {
  const float cs = std::cos(radians), sn = std::sin(radians);
  const vec2 q = p - c;
  return c + vec2(q.x * cs + q.y * sn, -q.x * sn + q.y * cs);
}

class Canvas {
 public:
  Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<size_t>(width) * height) {}
  int Width() const { return w_; }
  int Height() const { return h_; }

  /// Paints a shape in a flat colour.
  template <class Sdf>
  void Fill(Sdf sdf, Color c) {
    Paint(sdf, [c](vec2) { return c; });
  }
  /// Paints a shape with a colour per point (gradients).
  template <class Sdf, class Shade>
  void Paint(Sdf sdf, Shade shade) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const vec2 p{x + 0.5f, y + 0.5f};
        const float cover = std::clamp(0.5f - sdf(p), 0.0f, 1.0f);
        if (cover <= 0.0f) continue;
        Over(px_[static_cast<size_t>(y) * w_ + x], shade(p), cover);
      }
  }
  /// Cuts a shape out (makes it transparent).
  template <class Sdf>
  void Erase(Sdf sdf) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const float cover = std::clamp(0.5f - sdf(vec2{x + 0.5f, y + 0.5f}), 0.0f, 1.0f);
        px_[static_cast<size_t>(y) * w_ + x].a *= 1.0f - cover;
      }
  }
  /// Writes an RGBA PNG; false on failure.
  bool Save(const std::string& path) const;

 private:
  static void Over(Color& dst, Color src, float cover) {
    const float a = src.a * cover;
    const float outA = a + dst.a * (1.0f - a);
    if (outA <= 0.0f) {
      dst = {};
      return;
    }
    const float k = dst.a * (1.0f - a);
    dst.r = (src.r * a + dst.r * k) / outA;
    dst.g = (src.g * a + dst.g * k) / outA;
    dst.b = (src.b * a + dst.b * k) / outA;
    dst.a = outA;
  }

  int w_, h_;
  std::vector<Color> px_;
};

}  // namespace gen
