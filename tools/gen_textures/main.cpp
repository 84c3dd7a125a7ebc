// Draws the game's own textures: road, kerb, coin, ball, logo artwork, menu icons, the
// particle dot and the countdown ring. Flat, bright shapes with soft edges; the game tints
// road, kerb and ball through material colours, so those are drawn in light neutral tones.
//
//   gen_textures <output folder>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "tools/gen_textures/Canvas.h"
#include "tools/gen_textures/Looks.h"
#include "tools/png/PngWrite.h"

namespace gen {

bool Canvas::Save(const std::string& path) const {
  std::vector<uint8_t> out(px_.size() * 4);
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (size_t i = 0; i < px_.size(); ++i) {
    out[i * 4 + 0] = byte(px_[i].r);
    out[i * 4 + 1] = byte(px_[i].g);
    out[i * 4 + 2] = byte(px_[i].b);
    out[i * 4 + 3] = byte(px_[i].a);
  }
  // Stored as small as it reads back the same (the game loads every picture as RGBA): no alpha
  // channel when it is opaque all over.
  bool opaque = true;
  for (size_t i = 3; i < out.size() && opaque; i += 4) opaque = out[i] == 255;
  if (opaque) {
    for (size_t i = 0; i < px_.size(); ++i)
      for (int c = 0; c < 3; ++c) out[i * 3 + c] = out[i * 4 + c];
    return pngwrite::Write(path, w_, h_, 3, out.data());
  }
  return pngwrite::Write(path, w_, h_, 4, out.data());
}

namespace {

constexpr float kPi = glm::pi<float>();
const Color kWhite = Hex(0xFFFFFF);
auto Everything = [](vec2) { return -1e9f; };

// --- Road: lanes, edge bands, slab joints and chevrons; repeats seamlessly along v ---
Canvas Road() {
  const int w = 256, h = 512;
  Canvas c(w, h);
  c.Fill(Everything, Hex(0xCDD3DB));
  // Edge bands with a bright inner line.
  const float band = 18.0f;
  c.Fill([&](vec2 p) { return std::min(p.x - band, (w - band) - p.x); }, Hex(0x9AA4B1));
  c.Fill([&](vec2 p) { return std::min(std::abs(p.x - band - 3.0f), std::abs(p.x - (w - band - 3.0f))) - 2.5f; },
         kWhite);
  // Edge dashes inside the bands: short white blocks, 8 per tile.
  for (int i = 0; i < 8; ++i) {
    const float y = (i + 0.5f) * h / 8.0f;
    c.Fill([&](vec2 p) { return std::min(Box(p, {band * 0.5f, y}, {4.0f, 14.0f}, 3.0f), Box(p, {w - band * 0.5f, y}, {4.0f, 14.0f}, 3.0f)); },
           Hex(0xFFFFFF, 0.9f));
  }
  // Slab joints across the road: faint lines that sweep past and read as speed.
  for (int i = 0; i < 4; ++i) {
    const float y = i * h / 4.0f;
    c.Fill([&](vec2 p) { return std::min(std::abs(p.y - y), std::abs(p.y - y - h)) - 1.5f + (p.x < band + 6 || p.x > w - band - 6 ? 1e9f : 0.0f); },
           Hex(0xB3BBC6));
  }
  // Lane dividers: two dashed lines, two dashes per tile each.
  for (float lane : {w / 3.0f, 2.0f * w / 3.0f})
    for (int i = 0; i < 2; ++i) {
      const float y = (i + 0.25f) * h / 2.0f;
      c.Fill([&](vec2 p) { return Box(p, {lane, y}, {4.0f, 52.0f}, 4.0f); }, kWhite);
    }
  // Chevrons in the middle lane, pointing along the road.
  for (int i = 0; i < 2; ++i) {
    const float y = (i + 0.75f) * h / 2.0f;
    const float cx = w / 2.0f;
    c.Fill([&](vec2 p) { return Polyline(p, {{cx - 22, y + 14}, {cx, y - 8}, {cx + 22, y + 14}}, 9.0f); },
           Hex(0xB8C0CB));
  }
  return c;
}

// --- Kerb: alternating blocks along v with bevelled edges ---
Canvas Kerb() {
  const int w = 128, h = 128;
  Canvas c(w, h);
  c.Fill(Everything, kWhite);
  c.Fill([&](vec2 p) { return p.y < h / 2.0f ? -1.0f : 1.0f; }, Hex(0xFF4B5C));
  // Soft joints between blocks and darker rims at both sides.
  c.Fill([&](vec2 p) { return std::min({std::abs(p.y), std::abs(p.y - h / 2.0f), std::abs(p.y - h)}) - 1.5f; },
         Hex(0x000000, 0.18f));
  c.Fill([&](vec2 p) { return std::min(p.x, w - p.x) - 6.0f; }, Hex(0x000000, 0.14f));
  c.Fill([&](vec2 p) { return std::abs(p.x - 16.0f) - 3.0f; }, Hex(0xFFFFFF, 0.35f));
  return c;
}

// --- Coin: gold disc, rim, inner ring, star and a highlight ---
float Star(vec2 p, vec2 centre, float outer, float inner, int points, float turn = 0.0f) {
  std::vector<vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    const float a = turn - kPi / 2.0f + i * kPi / points;
    const float r = (i % 2 == 0) ? outer : inner;
    v.push_back(centre + vec2(std::cos(a), std::sin(a)) * r);
  }
  return Polygon(p, v);
}

void DrawCoin(Canvas& c, vec2 centre, float r) {
  c.Fill([&](vec2 p) { return Circle(p, centre + vec2(0, r * 0.06f), r); }, Hex(0xB86E00));  // edge below
  c.Paint([&](vec2 p) { return Circle(p, centre, r); },
          [&](vec2 p) { return Mix(Hex(0xFFE066), Hex(0xFFB000), std::clamp((p.y - centre.y + r) / (2 * r), 0.0f, 1.0f)); });
  c.Fill([&](vec2 p) { return Ring(p, centre, r * 0.78f, r * 0.07f); }, Hex(0xE08E00));
  c.Fill([&](vec2 p) { return Star(p, centre + vec2(0, r * 0.03f), r * 0.5f, r * 0.22f, 5); }, Hex(0xE08E00));
  c.Fill([&](vec2 p) { return Star(p, centre, r * 0.5f, r * 0.22f, 5); }, Hex(0xFFF3B0));
  // A crescent of light at the top left.
  c.Fill([&](vec2 p) { return std::max(Circle(p, centre, r * 0.92f), -Circle(p, centre + vec2(r * 0.12f, r * 0.12f), r * 0.9f)); },
         Hex(0xFFFFFF, 0.75f));
}

Canvas Coin() {
  Canvas c(256, 256);
  DrawCoin(c, {128, 124}, 116);
  return c;
}

// --- Ball: beach-ball gores for an equirectangular sphere map (u around, v up) ---
Canvas Ball() {
  const int w = 256, h = 128;
  Canvas c(w, h);
  c.Fill(Everything, kWhite);
  const int gores = 6;
  for (int i = 0; i < gores; i += 2) {
    const float x0 = i * w / static_cast<float>(gores), x1 = (i + 1) * w / static_cast<float>(gores);
    c.Fill([&](vec2 p) { return std::max(x0 - p.x, p.x - x1); }, Hex(0xC9D3DE));
  }
  for (int i = 0; i <= gores; ++i) {
    const float x = i * w / static_cast<float>(gores);
    c.Fill([&](vec2 p) { return std::abs(p.x - x) - 1.0f; }, Hex(0x000000, 0.15f));
  }
  // Pole caps and an equator line.
  c.Fill([&](vec2 p) { return std::min(p.y - 10.0f, h - 10.0f - p.y); }, Hex(0xFFFFFF));
  c.Fill([&](vec2 p) { return std::abs(p.y - h / 2.0f) - 2.0f; }, Hex(0x000000, 0.12f));
  return c;
}

// --- Block letters drawn as strokes on a 4 x 6 grid ---
std::vector<std::vector<vec2>> Letter(char ch) {
  switch (ch) {
    case 'S': return {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}};
    case 'P': return {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}};
    case 'I': return {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}};
    case 'N': return {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}};
    case 'D': return {{{0, 0}, {0, 6}, {2.5f, 6}, {4, 4.5f}, {4, 1.5f}, {2.5f, 0}, {0, 0}}};
    case 'R': return {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}};
    case 'E': return {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}};
    case 'L': return {{{0, 0}, {0, 6}, {4, 6}}};
    default: return {};
  }
}

float Text(vec2 p, const std::string& text, vec2 origin, float cell, float stroke) {
  float d = 1e9f;
  for (size_t i = 0; i < text.size(); ++i) {
    const vec2 at = origin + vec2(i * 6.0f * cell, 0.0f);
    for (const auto& line : Letter(text[i])) {
      std::vector<vec2> pts;
      for (vec2 q : line) pts.push_back(at + q * cell);
      d = std::min(d, Polyline(p, pts, stroke));
    }
  }
  return d;
}

// --- Logo: a badge with the road on its cylinder, the ball, a coin and the name ---
Canvas Logo() {
  const int s = 512;
  Canvas c(s, s);
  const vec2 mid{s / 2.0f, s / 2.0f};
  // Badge with a vertical gradient.
  c.Fill([&](vec2 p) { return Box(p, mid + vec2(0, 8), {232, 232}, 72); }, Hex(0x1B2A4A, 0.35f));
  c.Paint([&](vec2 p) { return Box(p, mid, {232, 232}, 72); },
          [&](vec2 p) { return Mix(Hex(0x54C6FF), Hex(0x3A5BFF), p.y / s); });
  // The cylinder: a big disc rising from the bottom with the road running up over it.
  const vec2 drum{mid.x, s * 1.18f};
  const float drumR = s * 0.62f;
  auto inBadge = [&](vec2 p) { return Box(p, mid, {232, 232}, 72); };
  c.Fill([&](vec2 p) { return std::max(Circle(p, drum, drumR), inBadge(p)); }, Hex(0x2B3D7A));
  c.Fill([&](vec2 p) { return std::max(Circle(p, drum, drumR - 10), inBadge(p)); }, Hex(0xE9EDF2));
  // The road band narrowing towards the horizon of the drum.
  auto road = [&](vec2 p) {
    return std::max(std::max(Polygon(p, {{mid.x - 150, (float)s}, {mid.x - 46, drum.y - drumR}, {mid.x + 46, drum.y - drumR}, {mid.x + 150, (float)s}}),
                             Circle(p, drum, drumR - 10)),
                    inBadge(p));
  };
  c.Fill(road, Hex(0x8E99A8));
  c.Fill([&](vec2 p) { return std::max(road(p), -(road(p) + 8.0f)); }, Hex(0xFF4B5C));  // red kerbs
  for (int i = 0; i < 3; ++i) {
    const float y0 = drum.y - drumR + 30 + i * 48.0f, len = 16 + i * 10.0f, wid = 3 + i * 2.0f;
    c.Fill([&](vec2 p) { return std::max(Box(p, {mid.x, y0 + len}, {wid, len}, wid), road(p)); }, kWhite);
  }
  // The ball, with shading and a highlight, and its shadow on the road.
  const vec2 ball{mid.x - 30, drum.y - drumR - 2};
  c.Fill([&](vec2 p) { return Box(p, ball + vec2(0, 6), {48, 9}, 9); }, Hex(0x000000, 0.25f));
  c.Paint([&](vec2 p) { return Circle(p, ball - vec2(0, 52), 54); },
          [&](vec2 p) { return Mix(Hex(0xFFB27A), Hex(0xFF5A1F), std::clamp(glm::length(p - ball + vec2(20, 72)) / 90.0f, 0.0f, 1.0f)); });
  c.Fill([&](vec2 p) { return Circle(p, ball + vec2(-18, -74), 12); }, Hex(0xFFFFFF, 0.85f));
  // The coin, up and to the right, with a few sparkles.
  DrawCoin(c, {mid.x + 130, mid.y - 40}, 58);
  for (vec2 sp : {vec2{mid.x + 50, mid.y - 70}, vec2{mid.x + 200, mid.y + 30}, vec2{mid.x - 160, mid.y - 40}})
    c.Fill([&](vec2 p) { return Star(p, sp, 14, 4, 4); }, kWhite);
  // The name across the top-left, with a shadow.
  const std::string name = "SPINDREL";
  const float cell = 7.0f, stroke = 9.0f;
  const vec2 at{mid.x - name.size() * 6.0f * cell / 2.0f + cell, 70};
  c.Fill([&](vec2 p) { return Text(p, name, at + vec2(0, 5), cell, stroke); }, Hex(0x1B2A4A, 0.45f));
  c.Fill([&](vec2 p) { return Text(p, name, at, cell, stroke); }, kWhite);
  return c;
}

// --- Icons: white glyphs on transparent, 128 x 128, tinted by the UI ---
using Glyph = std::function<void(Canvas&)>;

Canvas Icon(const Glyph& glyph) {
  Canvas c(128, 128);
  glyph(c);
  return c;
}

void Note(Canvas& c) {
  c.Fill([](vec2 p) {
    float d = std::min(Circle(p, {44, 92}, 15), Circle(p, {88, 82}, 15));
    d = std::min(d, Box(p, {55, 58}, {4, 34}));
    d = std::min(d, Box(p, {99, 48}, {4, 34}));
    d = std::min(d, Polygon(p, {{51, 24}, {103, 14}, {103, 30}, {51, 40}}));
    return d;
  }, kWhite);
}

void Speaker(Canvas& c) {
  c.Fill([](vec2 p) {
    return std::min(Box(p, {30, 64}, {12, 16}, 3), Polygon(p, {{34, 50}, {64, 26}, {64, 102}, {34, 78}}));
  }, kWhite);
}

void Slash(Canvas& c) {
  c.Erase([](vec2 p) { return Segment(p, {24, 24}, {104, 104}, 22); });
  c.Fill([](vec2 p) { return Segment(p, {24, 24}, {104, 104}, 10); }, kWhite);
}

void Gear(Canvas& c) {
  c.Fill([](vec2 p) {
    float d = Circle(p, {64, 64}, 34);
    for (int i = 0; i < 8; ++i) d = std::min(d, Box(Rotate(p, {64, 64}, i * kPi / 4), {64, 22}, {10, 14}, 3));
    return std::max(d, -Circle(p, {64, 64}, 14));
  }, kWhite);
}

void Podium(Canvas& c) {
  c.Fill([](vec2 p) {
    return std::min({Box(p, {30, 86}, {16, 26}, 4), Box(p, {64, 70}, {16, 42}, 4), Box(p, {98, 96}, {16, 16}, 4)});
  }, kWhite);
  c.Erase([](vec2 p) { return Star(p, {64, 64}, 10, 4, 5); });
}

void Trophy(Canvas& c) {
  c.Fill([](vec2 p) {
    float cup = std::max(Circle(p, {64, 30}, 40), p.y - 66.0f);
    cup = std::max(cup, 20.0f - p.y);
    float d = std::min(cup, std::min(Ring(p, {28, 38}, 13, 8), Ring(p, {100, 38}, 13, 8)));
    d = std::min(d, Box(p, {64, 80}, {7, 14}));
    d = std::min(d, Box(p, {64, 102}, {26, 8}, 3));
    return d;
  }, kWhite);
  c.Erase([](vec2 p) { return Star(p, {64, 42}, 14, 6, 5); });
}

void BallGlyph(Canvas& c) {
  // A ball with two curved seams, like a skin painted on it.
  c.Fill([](vec2 p) { return Circle(p, {64, 64}, 46); }, kWhite);
  c.Erase([](vec2 p) {
    return std::max(Circle(p, {64, 64}, 40),
                    std::min(std::abs(Circle(p, {-38, 64}, 92)) - 5.0f, std::abs(Circle(p, {166, 64}, 92)) - 5.0f));
  });
}

void RoadGlyph(Canvas& c) {
  c.Fill([](vec2 p) { return Polygon(p, {{16, 112}, {50, 16}, {78, 16}, {112, 112}}); }, kWhite);
  c.Erase([](vec2 p) {
    return std::min({Polygon(p, {{61, 22}, {67, 22}, {68, 40}, {60, 40}}), Polygon(p, {{59, 52}, {69, 52}, {70, 74}, {58, 74}}),
                     Polygon(p, {{57, 86}, {71, 86}, {73, 112}, {55, 112}})});
  });
}

void Arrow(Canvas& c, bool right) {
  const float k = right ? 1.0f : -1.0f;
  c.Fill([k](vec2 p) { return Polyline(p, {{64 - 14 * k, 26}, {64 + 18 * k, 64}, {64 - 14 * k, 102}}, 18.0f); }, kWhite);
}

void Check(Canvas& c) {
  c.Fill([](vec2 p) { return Polyline(p, {{28, 66}, {54, 92}, {102, 38}}, 18.0f); }, kWhite);
}

void Shuffle(Canvas& c) {
  // Two crossing arrows, as on a music player's shuffle control.
  c.Fill([](vec2 p) {
    float d = std::min(Polyline(p, {{18, 40}, {44, 40}, {80, 88}, {98, 88}}, 10.0f),
                       Polyline(p, {{18, 88}, {44, 88}, {80, 40}, {98, 40}}, 10.0f));
    d = std::min(d, Polygon(p, {{96, 24}, {118, 40}, {96, 56}}));
    d = std::min(d, Polygon(p, {{96, 72}, {118, 88}, {96, 104}}));
    return d;
  }, kWhite);
}

void Play(Canvas& c) {
  c.Fill([](vec2 p) { return Polygon(p, {{40, 22}, {106, 64}, {40, 106}}) - 6.0f; }, kWhite);
}

}  // namespace
}  // namespace gen

int main(int argc, char** argv) {
  using namespace gen;
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_textures <output folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  struct Item {
    const char* file;
    std::function<Canvas()> make;
  };
  std::vector<Item> items = {
      {"road.png", Road},
      {"kerb.png", Kerb},
      {"coin.png", Coin},
      {"ball.png", Ball},
      {"logo.png", Logo},
      {"icon_music_on.png", [] { return Icon(Note); }},
      {"icon_music_off.png", [] { return Icon([](Canvas& c) { Note(c); Slash(c); }); }},
      {"icon_sfx_on.png",
       [] {
         return Icon([](Canvas& c) {
           Speaker(c);
           c.Fill([](vec2 p) {
             const float arcs = std::min(Ring(p, {64, 64}, 22, 8), Ring(p, {64, 64}, 40, 8));
             return std::max(arcs, std::abs(p.y - 64.0f) - (p.x - 64.0f) * 1.1f);
           }, Hex(0xFFFFFF));
         });
       }},
      {"icon_sfx_off.png",
       [] {
         return Icon([](Canvas& c) {
           Speaker(c);
           c.Fill([](vec2 p) { return std::min(Segment(p, {80, 48}, {108, 80}, 9), Segment(p, {80, 80}, {108, 48}, 9)); },
                  Hex(0xFFFFFF));
         });
       }},
      {"icon_skins.png", [] { return Icon(BallGlyph); }},
      {"icon_tracks.png", [] { return Icon(RoadGlyph); }},
      {"icon_options.png", [] { return Icon(Gear); }},
      {"icon_leaderboard.png", [] { return Icon(Podium); }},
      {"icon_achievements.png", [] { return Icon(Trophy); }},
      {"icon_play.png", [] { return Icon(Play); }},
      {"icon_arrow_left.png", [] { return Icon([](Canvas& c) { Arrow(c, false); }); }},
      {"icon_arrow_right.png", [] { return Icon([](Canvas& c) { Arrow(c, true); }); }},
      {"icon_check.png", [] { return Icon(Check); }},
      {"icon_shuffle.png", [] { return Icon(Shuffle); }},
      {"particle.png",
       [] {
         Canvas c(64, 64);
         c.Paint([](vec2 p) { return Circle(p, {32, 32}, 32); },
                 [](vec2 p) {
                   const float t = std::clamp(1.0f - glm::length(p - vec2(32, 32)) / 32.0f, 0.0f, 1.0f);
                   return Color{1, 1, 1, t * t * (3 - 2 * t)};
                 });
         return c;
       }},
      // A road coin's face, read along its radius (u: 0 at the centre, 1 at the edge) by the
      // coin's caps: a bright field with a sheen, a struck groove, a raised rim with its edge.
      {"coin_face.png",
       [] {
         Canvas c(64, 4);
         c.Paint([](vec2) { return -1.0f; }, [](vec2 p) {
           const float u = p.x / 64.0f;
           if (u < 0.66f) return Mix(Hex(0xFFE58A), Hex(0xF5B81C), u / 0.66f);
           if (u < 0.76f) return Mix(Hex(0xB57A06), Hex(0xD99A10), (u - 0.66f) / 0.1f);
           if (u < 0.92f) return Mix(Hex(0xFFE07A), Hex(0xFFC93A), (u - 0.76f) / 0.16f);
           return Hex(0xA86A00);
         });
         return c;
       }},
      {"ring.png",
       [] {
         Canvas c(256, 256);
         c.Fill([](vec2 p) { return Ring(p, {128, 128}, 110, 22); }, kWhite);
         return c;
       }},
  };
  // The player's looks: tracks, skins and the skin menu's pictures of them.
  static std::vector<std::string> names;
  for (int i = 0; i < kTrackCount; ++i) names.push_back("track_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png");
  for (int i = 0; i < kSkinCount; ++i) names.push_back("skin_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png");
  for (int i = 0; i < kSkinCount; ++i) names.push_back("skin_preview_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png");
  for (int i = 0; i < kTrackCount; ++i) items.push_back({names[static_cast<size_t>(i)].c_str(), [i] { return Track(i); }});
  for (int i = 0; i < kSkinCount; ++i) items.push_back({names[static_cast<size_t>(kTrackCount + i)].c_str(), [i] { return Skin(i); }});
  for (int i = 0; i < kSkinCount; ++i)
    items.push_back({names[static_cast<size_t>(kTrackCount + kSkinCount + i)].c_str(), [i] { return SkinPreview(i); }});
  int failures = 0;
  for (const Item& it : items) {
    const std::string path = (dir / it.file).string();
    if (!it.make().Save(path)) {
      std::fprintf(stderr, "gen_textures: could not write %s\n", path.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
