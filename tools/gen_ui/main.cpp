// Makes the menu shapes and the few icons the texture generator does not: rounded pill and
// panel, a circle, the exit, tap and crown icons, the icons that stand in for words on the
// menus (close, rate, more games, video, home, the tap guide's arrow) and the drifting
// cloud band of the sky. White on transparent, anti-aliased from
// signed distances, so the UI tints them. Usage: gen_ui OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/png/PngWrite.h"


namespace {

using Shape = std::function<float(float, float)>;  // signed distance in pixels, < 0 inside

float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::abs(x - cx) - (hw - r), qy = std::abs(y - cy) - (hh - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
float Segment(float x, float y, float ax, float ay, float bx, float by, float w) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * t, py - dy * t) - w;
}

bool Write(const std::string& folder, const char* name, int w, int h, const Shape& shape) {
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float d = shape(x + 0.5f, y + 0.5f);
      const float a = std::clamp(0.5f - d, 0.0f, 1.0f);
      unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<unsigned char>(std::lround(a * 255.0f));
    }
  const std::string path = folder + "/" + name;
  // White all over: stored as grey and alpha, which the game reads back as the same RGBA.
  std::vector<unsigned char> ga(static_cast<size_t>(w) * h * 2);
  for (size_t i = 0; i < ga.size() / 2; ++i) {
    ga[i * 2] = 255;
    ga[i * 2 + 1] = px[i * 4 + 3];
  }
  if (!pngwrite::Write(path, w, h, 2, ga.data())) {
    std::fprintf(stderr, "gen_ui: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_ui OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = argv[1];
  std::filesystem::create_directories(out);
  bool ok = true;
  ok &= Write(out, "ui_pill.png", 384, 128, [](float x, float y) { return RoundedBox(x, y, 192, 64, 190, 62, 62); });
  ok &= Write(out, "ui_panel.png", 256, 256, [](float x, float y) { return RoundedBox(x, y, 128, 128, 126, 126, 28); });
  ok &= Write(out, "ui_circle.png", 128, 128, [](float x, float y) { return Circle(x, y, 64, 64, 62); });
  // Exit: a door frame with an arrow leaving it.
  ok &= Write(out, "icon_exit.png", 128, 128, [](float x, float y) {
    const float frame = std::abs(RoundedBox(x, y, 50, 64, 30, 46, 6)) - 5;
    const float gap = -RoundedBox(x, y, 80, 64, 12, 20, 0);
    const float door = std::max(frame, gap);
    const float shaft = Segment(x, y, 58, 64, 108, 64, 6);
    const float head1 = Segment(x, y, 108, 64, 90, 46, 6), head2 = Segment(x, y, 108, 64, 90, 82, 6);
    return std::min({door, shaft, head1, head2});
  });
  // Tap: a fingertip with two rings.
  ok &= Write(out, "icon_tap.png", 128, 128, [](float x, float y) {
    const float finger = RoundedBox(x, y, 64, 86, 14, 34, 14);
    const float ring1 = std::abs(Circle(x, y, 64, 52, 20)) - 4;
    const float ring2 = std::abs(Circle(x, y, 64, 52, 36)) - 3;
    const float cut = -RoundedBox(x, y, 64, 100, 40, 48, 0);  // rings only above the fingertip
    return std::min(finger, std::max(std::min(ring1, ring2), cut));
  });
  // Crown of the new best score.
  ok &= Write(out, "icon_crown.png", 128, 128, [](float x, float y) {
    const float band = RoundedBox(x, y, 64, 92, 44, 10, 3);
    float spikes = 1e9f;
    for (float cx : {24.0f, 64.0f, 104.0f}) spikes = std::min(spikes, Segment(x, y, cx, 36, cx + (64 - cx) * 0.35f, 84, 8));
    const float gems = std::min({Circle(x, y, 24, 32, 8), Circle(x, y, 64, 28, 9), Circle(x, y, 104, 32, 8)});
    return std::min({band, spikes, gems});
  });
  // Close: a cross.
  ok &= Write(out, "icon_close.png", 128, 128, [](float x, float y) {
    return std::min(Segment(x, y, 34, 34, 94, 94, 10), Segment(x, y, 94, 34, 34, 94, 10));
  });
  // Rate: a five-pointed star (y grows downwards in the picture).
  ok &= Write(out, "icon_star.png", 128, 128, [](float x, float y) {
    const float a = std::atan2(x - 64.0f, 68.0f - y);  // 0 straight up
    const float r = std::hypot(x - 64.0f, y - 68.0f);
    const float sector = 2.0f * 3.14159265f / 5.0f;
    const float k = std::abs(std::fmod(a + 10.0f * sector + sector / 2.0f, sector) - sector / 2.0f) / (sector / 2.0f);
    const float edge = 24.0f + (54.0f - 24.0f) * (1.0f - k) * (1.0f - k);
    return r - edge;
  });
  // More games: four rounded tiles.
  ok &= Write(out, "icon_more.png", 128, 128, [](float x, float y) {
    float d = 1e9f;
    for (float cx : {40.0f, 88.0f})
      for (float cy : {40.0f, 88.0f}) d = std::min(d, RoundedBox(x, y, cx, cy, 20, 20, 7));
    return d;
  });
  // Video: a film camera body with its lens wedge.
  ok &= Write(out, "icon_video.png", 128, 128, [](float x, float y) {
    const float body = RoundedBox(x, y, 54, 64, 38, 28, 8);
    const float wedge = std::max({x - 118.0f, 92.0f - x, std::abs(y - 64.0f) - (x - 92.0f) * 0.9f - 6.0f});
    const float hole = std::max(42.0f - x, std::abs(y - 64.0f) - (70.0f - x) * 0.6f);  // a play mark cut out
    return std::max(std::min(body, wedge), -hole);
  });
  // Home: a roof over a house with a door.
  ok &= Write(out, "icon_home.png", 128, 128, [](float x, float y) {
    const float roof = std::min(Segment(x, y, 20, 62, 64, 22, 9), Segment(x, y, 64, 22, 108, 62, 9));
    const float walls = RoundedBox(x, y, 64, 82, 32, 26, 4);
    const float door = RoundedBox(x, y, 64, 94, 10, 16, 3);
    return std::min(roof, std::max(walls, -door));
  });
  // The tap guide's arrow, pointing right; the guide flips it to show the ball turning.
  ok &= Write(out, "icon_arrow.png", 128, 128, [](float x, float y) {
    const float shaft = Segment(x, y, 20, 64, 96, 64, 9);
    const float head = std::min(Segment(x, y, 104, 64, 74, 34, 9), Segment(x, y, 104, 64, 74, 94, 9));
    return std::min(shaft, head);
  });
  // A band of soft clouds that tiles left to right (the sky's drifting decoration).
  ok &= Write(out, "cloud_band.png", 512, 128, [](float x, float y) {
    float d = 1e9f;
    const float puffs[][3] = {{40, 80, 30}, {80, 66, 36}, {124, 84, 26}, {250, 74, 32}, {292, 60, 40},
                              {338, 80, 28}, {430, 86, 22}, {462, 72, 30}, {498, 86, 20}};
    for (const auto& p : puffs)
      for (float wrap : {-512.0f, 0.0f, 512.0f}) d = std::min(d, Circle(x, y, p[0] + wrap, p[1], p[2]));
    return std::max(d, y - 100.0f);  // flat bottoms
  });
  return ok ? 0 : 1;
}
