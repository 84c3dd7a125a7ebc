// Track and skin looks, drawn pixel by pixel from small pattern functions. Tracks are light
// roads with strong marks, so they read against every sky colour of the track table (dark to
// mid tones); skins are bright and each has its own pattern, so they tell apart in the menu.
#include "tools/gen_textures/Looks.h"

#include <array>
#include <cmath>
#include <functional>

#include <glm/gtc/constants.hpp>

namespace gen {
namespace {

// Paints road tiles and ball skins by working out each pixel's colour from its position. A track
// starts from a style row: its surface pattern fills the canvas, then shoulders, kerbs and lane
// marks go over it in that order. A skin is a function from a direction on the sphere to a colour,
// built once and kept in a numbered list. The same function serves the flat sphere map and the lit
// preview ball, so the two agree. Random detail comes from hashes with fixed seeds, so a picture
// comes out the same on each run.
constexpr float kPi = glm::pi<float>();
constexpr float kTau = 2.0f * kPi;
// A distance far below zero gives full cover at each pixel, so Paint with this shape fills the
// whole canvas.
auto Everything = [](vec2) { return -1e9f; };

// --- Small helpers ---

float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}
// Smooth value noise on a grid of `cell` pixels, wrapping every `wrapX` x `wrapY` cells.
float Noise(vec2 p, float cell, int wrapX, int wrapY, int seed) {
  const vec2 q = p / cell;
  const int x0 = static_cast<int>(std::floor(q.x)), y0 = static_cast<int>(std::floor(q.y));
  const float fx = q.x - x0, fy = q.y - y0;
  // The double modulo brings negative cells back into range: with wrapX 11, cell -1 becomes (-1 +
  // 11) % 11 = 10.
  auto at = [&](int x, int y) { return Hash(((x % wrapX) + wrapX) % wrapX, ((y % wrapY) + wrapY) % wrapY, seed); };
  // Smoothstep weights flatten the blend at the cell borders, so the grid does not show as
  // creases.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}
Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// The fade is `edge` wide and centred on the outline, in the same unit as d: with edge 2, d = -1
// gives 1, d = 0 gives 0.5 and d = 1 gives 0. Callers pass pixels, radians or cell fractions, as
// long as both arguments match.
float Smooth(float edge, float d) { return std::clamp(0.5f - d / edge, 0.0f, 1.0f); }  // 1 inside (d < 0)
Color Hsv(float h, float s, float v) {
  // Hue counts in whole turns, so 1.25 is the same as 0.25. Hue 0.5 at full saturation and value
  // lands in sector 3 with f = 0 and gives (0, 1, 1), cyan.
  h = h - std::floor(h);
  const float i = std::floor(h * 6), f = h * 6 - i;
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // Rounding can turn a tiny negative hue into exactly 1, which would be sector 6; the modulo
  // sends it back to sector 0.
  switch (static_cast<int>(i) % 6) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}
// Also holds for negative input: -0.25 gives 0.75, so patterns go on evenly to the left of their
// origin.
float Fract(float x) { return x - std::floor(x); }

// ============================ Tracks ============================
// u across the drum (256 px = 4.6 units), v around it (512 px a tile, 7 tiles a turn). The
// road runs between the kerb tubes, about x 28..228; its outermost strips carry the track's
// kerb colours, the middle its surface and lane marks.

constexpr int kTrackW = 256, kTrackH = 512;
// The road is 200 pixels wide, which the surface patterns divide evenly: 8 checker squares of 25,
// 5 gold tiles of 40 or 4 diamonds of 50.
constexpr float kRoadL = 28.0f, kRoadR = 228.0f;

enum class Surface { Asphalt, Checker, Dunes, Planks, NeonGrid, Ice, Honeycomb, Dots, Waves, Bricks,
                     RaceAsphalt, Diagonal, Diamonds, Carbon, GoldTiles, Cobbles, Zigzag, Slabs, Stars, Rainbow };
enum class Lanes { Dashed, Solid, Dotted, Double, Chevrons, None };

// One row of settings for a track. Colours are 0xRRGGBB and get turned into Color values with full
// opacity when painted.
struct TrackStyle {
  Surface surface;
  uint32_t base, accent;   // surface colours
  Lanes lanes;
  uint32_t lane;           // lane mark colour
  uint32_t kerbA, kerbB;   // kerb strip blocks
};

// One row per track, in track order; the sky colour of each is the game's track table.
const std::array<TrackStyle, kTrackCount> kTracks = {{
    {Surface::Asphalt, 0xD5DAE1, 0xB9C0CA, Lanes::Dashed, 0xFFFFFF, 0xFF4B5C, 0xFFFFFF},      // 1 classic
    {Surface::Checker, 0xFFD6E8, 0xFFB3D1, Lanes::Solid, 0xFFFFFF, 0xE0408A, 0xFFFFFF},       // 2 candy
    {Surface::Dunes, 0xF2D39A, 0xD9B26E, Lanes::Dashed, 0x9A6A30, 0xFF8A3D, 0xFFF2D8},        // 3 desert
    {Surface::Planks, 0xD9A86C, 0xB98248, Lanes::Double, 0xFFF1D6, 0x6B4424, 0xF2C14E},       // 4 boardwalk
    {Surface::NeonGrid, 0x1C2240, 0x38E8FF, Lanes::Solid, 0xFF4FD8, 0x38E8FF, 0x1C2240},      // 5 neon
    {Surface::Ice, 0xDDF4FF, 0xA8DCF2, Lanes::Dashed, 0xFFFFFF, 0x3A8EE0, 0xFFFFFF},          // 6 ice
    {Surface::Honeycomb, 0xFFD54A, 0xE8A800, Lanes::Solid, 0x3A2A10, 0x222222, 0xFFD54A},     // 7 honey
    {Surface::Dots, 0xE6D6FF, 0xC7ABFF, Lanes::Dotted, 0xFFFFFF, 0x8E5BFF, 0xFFFFFF},         // 8 lavender
    {Surface::Waves, 0x8FD3FF, 0x5BB2F0, Lanes::Dashed, 0xFFFFFF, 0x1F4E9A, 0xFFFFFF},        // 9 ocean
    {Surface::Bricks, 0xE07A5F, 0xB8553D, Lanes::Solid, 0xFFF1D6, 0xFFFFFF, 0xB8553D},        // 10 brick
    {Surface::RaceAsphalt, 0x5A5F6A, 0x4A4E58, Lanes::Chevrons, 0xFFD23F, 0xFFD23F, 0x222222},// 11 race
    {Surface::Diagonal, 0xC9F5D8, 0x9BE3B4, Lanes::Dashed, 0xFFFFFF, 0x2FB36B, 0xFFFFFF},     // 12 mint
    {Surface::Diamonds, 0xF5F8FF, 0xBFD2F5, Lanes::Solid, 0x3D6BE0, 0x3D6BE0, 0xFFFFFF},      // 13 snow
    {Surface::Carbon, 0x3A3D44, 0x51555E, Lanes::Dashed, 0xFF8A1F, 0xFF8A1F, 0x1A1A1A},       // 14 carbon
    {Surface::GoldTiles, 0xFFE08A, 0xF0C040, Lanes::Double, 0xFFFFFF, 0xC08A00, 0xFFF6D0},    // 15 gold
    {Surface::Cobbles, 0xC7D0DC, 0xA4AFBE, Lanes::Dotted, 0xFFFFFF, 0x3D6BE0, 0xFFD23F},      // 16 cobbles
    {Surface::Zigzag, 0x7FE8E0, 0x4CCFC4, Lanes::Dashed, 0xFFFFFF, 0xFF6F61, 0xFFFFFF},       // 17 lagoon
    {Surface::Slabs, 0xE8E0D0, 0xD0C6B2, Lanes::Solid, 0x2A2A2A, 0x8A8F99, 0xFFFFFF},         // 18 concrete
    {Surface::Stars, 0x2A1E5C, 0xFFFFFF, Lanes::Dotted, 0xFFFFFF, 0xB07CFF, 0xFFFFFF},        // 19 space
    {Surface::Rainbow, 0xFFFFFF, 0xFFFFFF, Lanes::Solid, 0xFFFFFF, 0xFFFFFF, 0x7A2CFF},       // 20 rainbow
}};

// Gives the bare surface colour at a pixel, before any marks. It is also called for pixels outside
// the road, where a cast to int may round towards zero and widen a cell; the shoulders later cover
// that area.
Color SurfaceAt(const TrackStyle& s, vec2 p) {
  const Color base = Hex(s.base), accent = Hex(s.accent);
  switch (s.surface) {
    case Surface::Asphalt: {
      // Half smooth blotches, half single-pixel grain. The 0.6 below keeps the accent under full
      // strength, so the joints still stand out.
      const float n = Noise(p, 3.0f, kTrackW / 3 + 1, kTrackH / 3 + 1, 11) * 0.5f + Hash(int(p.x), int(p.y), 5) * 0.5f;
      // True within 1.28 pixels of each multiple of 128, which draws a thin cross joint four times
      // a tile.
      const float joint = std::abs(Fract(p.y / 128.0f) - 0.5f) > 0.49f ? 1.0f : 0.0f;
      return Mix(Mix(base, accent, n * 0.6f), accent, joint);
    }
    case Surface::Checker: {
      const int cx = static_cast<int>((p.x - kRoadL) / 25.0f), cy = static_cast<int>(p.y / 32.0f);
      return ((cx + cy) % 2 == 0) ? base : accent;
    }
    case Surface::Dunes: {
      // Exactly four waves fit the tile height, so the bottom row runs on into the top row of the
      // next tile. The inner sine bends the crests across the road.
      const float w = std::sin(p.y / kTrackH * kTau * 4 + std::sin(p.x / 40.0f) * 1.2f);
      return Mix(base, accent, 0.5f + 0.5f * w);
    }
    case Surface::Planks: {
      const int plank = static_cast<int>(p.y / 32.0f);
      // Squeezing y by 0.15 stretches a noise cell to 6 x 40 pixels, which reads as grain. Seeding
      // by plank number gives neighbouring planks different grain.
      const float grain = Noise({p.x, p.y * 0.15f}, 6.0f, 43, 16, plank + 3);
      Color c = Mix(base, accent, grain * 0.7f + (plank % 3) * 0.1f);
      // The first 8% of a 32-pixel plank, about 2.6 pixels, becomes the dark gap.
      if (Fract(p.y / 32.0f) < 0.08f) c = Shade(accent, 0.7f);
      return c;
    }
    case Surface::NeonGrid: {
      // Distance in pixels to the nearest grid line. At x = 38 the sum is 10 / 40 + 0.5 = 0.75, so
      // the result is 0.25 * 40 = 10. Adding the half first puts the lines on the multiples of 40,
      // the road's left edge included.
      const float gx = std::abs(Fract((p.x - kRoadL) / 40.0f + 0.5f) - 0.5f) * 40.0f;
      const float gy = std::abs(Fract(p.y / 64.0f + 0.5f) - 0.5f) * 64.0f;
      const float line = std::min(gx, gy);
      const float glow = std::exp(-line * 0.35f);
      // The factor 1.1 lifts the glow past 1 close to a line, and the clamp then leaves a solid
      // core of pure accent.
      return Mix(base, accent, std::clamp(glow * 1.1f, 0.0f, 1.0f));
    }
    case Surface::Ice: {
      const float n = Noise(p, 24.0f, 11, 22, 7);
      float crack = 1e9f;
      for (int i = 0; i < 3; ++i) {
        const float y0 = 90.0f + i * 170.0f;
        // Three wavy cracks start from y = 90, 260 and 430. The factor (i - 1) tilts the first one
        // way, leaves the second level and tilts the third the other way.
        crack = std::min(crack, std::abs(p.y - y0 - std::sin(p.x / 17.0f + i) * 18.0f - (p.x - 128) * 0.3f * (i - 1)));
      }
      Color c = Mix(base, accent, n * 0.8f);
      return Mix(c, Hex(0xFFFFFF), Smooth(1.5f, crack - 1.2f));
    }
    case Surface::Honeycomb: {
      // Hexagons: distance to the nearest of two offset lattices.
      const vec2 size{36.0f, 62.35f};
      // The cell height is the width times the square root of 3, so the two lattices, half a cell
      // apart, together put the centres on an even triangular grid. The nearer centre owns the
      // pixel.
      const vec2 a = glm::mod(p, size) - size * 0.5f;
      const vec2 b = glm::mod(p - size * 0.5f, size) - size * 0.5f;
      const vec2 g = glm::dot(a, a) < glm::dot(b, b) ? a : b;
      const vec2 q = glm::abs(g);
      const float hex = std::max(q.x * 0.866f + q.y * 0.5f, q.y) - 15.0f;
      // Negative `hex` is inside a cell and takes the base colour; the gaps between cells take the
      // accent.
      return Mix(accent, base, Smooth(2.0f, hex));
    }
    case Surface::Dots: {
      const vec2 cell{25.0f, 32.0f};
      vec2 q = p;
      // Odd rows move half a cell sideways. The tile holds 16 rows, an even number, so the stagger
      // also fits where two tiles meet.
      if (static_cast<int>(p.y / cell.y) % 2) q.x += cell.x * 0.5f;
      const vec2 c = glm::mod(q, cell) - cell * 0.5f;
      return Mix(base, accent, Smooth(1.5f, glm::length(c) - 7.0f));
    }
    case Surface::Waves: {
      const float w = Fract(p.y / 48.0f + std::sin(p.x / 22.0f) * 0.12f);
      Color c = Mix(base, accent, w);
      // Draws a white crest about 3 pixels wide near the end of each wave. Multiplying by 48 turns
      // the fraction of a wave back into pixels.
      return Mix(c, Hex(0xFFFFFF), Smooth(2.0f, std::abs(w - 0.96f) * 48.0f - 1.5f));
    }
    case Surface::Bricks: {
      const int row = static_cast<int>(p.y / 32.0f);
      const float x = p.x + (row % 2) * 25.0f;
      const bool mortar = Fract(p.y / 32.0f) < 0.1f || Fract(x / 50.0f) < 0.06f;
      // Hashing the brick's column and row gives one shade for the whole brick. It needs the
      // shifted x, or the shade would change in the middle of a brick.
      return mortar ? Hex(0xF2E0D0) : Mix(base, accent, Hash(static_cast<int>(x / 50.0f), row, 9) * 0.8f);
    }
    case Surface::RaceAsphalt: {
      const float n = Hash(int(p.x), int(p.y), 3) * 0.6f + Noise(p, 5.0f, 52, 103, 4) * 0.4f;
      return Mix(base, accent, n);
    }
    case Surface::Diagonal: {
      const float d = Fract((p.x + p.y) / 45.0f);
      return d < 0.5f ? base : accent;
    }
    case Surface::Diamonds: {
      const vec2 cell{50.0f, 64.0f};
      const vec2 c = glm::abs(glm::mod(p - vec2(kRoadL, 0), cell) - cell * 0.5f);
      // Measured in fractions of a cell, not pixels, hence the small 0.02 edge below. The limit
      // 0.3 makes diamonds that reach 15 pixels sideways and 19.2 up and down from their centre.
      const float diamond = c.x / cell.x + c.y / cell.y - 0.3f;
      return Mix(base, accent, Smooth(0.02f, diamond));
    }
    case Surface::Carbon: {
      const int cx = static_cast<int>(p.x / 8.0f), cy = static_cast<int>(p.y / 8.0f);
      // Neighbouring 8-pixel squares shade along x and y in turn, which looks like threads passing
      // over and under each other.
      const float f = ((cx + cy) % 2 == 0) ? Fract(p.x / 8.0f) : Fract(p.y / 8.0f);
      return Mix(base, accent, 0.5f + 0.5f * std::sin(f * kPi));
    }
    case Surface::GoldTiles: {
      const vec2 cell{40.0f, 64.0f};
      const vec2 c = glm::mod(p - vec2(kRoadL, 0), cell);
      const int ix = static_cast<int>((p.x - kRoadL) / cell.x), iy = static_cast<int>(p.y / cell.y);
      Color col = ((ix + iy) % 2) ? base : accent;
      // Distance to the nearest side of the tile. Each tile draws 2.5 pixels of the grout, so the
      // line between two tiles is 5 pixels wide.
      const float edge = std::min({c.x, c.y, cell.x - c.x, cell.y - c.y});
      if (edge < 2.5f) col = Hex(0xFFF6D0);
      return col;
    }
    case Surface::Cobbles: {
      // 25.6 pixels is the tile height divided by 20, an even number of rows, so both the stones
      // and their stagger repeat from tile to tile.
      const vec2 cell{25.0f, 25.6f};
      vec2 q = p;
      if (static_cast<int>(p.y / cell.y) % 2) q.x += cell.x * 0.5f;
      const vec2 c = glm::mod(q, cell) - cell * 0.5f;
      // Insetting the box by 2 pixels on each side leaves a 4-pixel gap between stones, which
      // takes the darkened accent.
      const float stone = Box(c, {0, 0}, cell * 0.5f - vec2(2.0f), 5.0f);
      const float tone = Hash(static_cast<int>(q.x / cell.x), static_cast<int>(q.y / cell.y), 2);
      return Mix(Shade(accent, 0.85f), Mix(base, accent, tone * 0.6f), Smooth(1.5f, stone));
    }
    case Surface::Zigzag: {
      // A triangle wave from 0 to 25 pixels; added to y, it folds straight stripes into a zigzag.
      const float z = std::abs(Fract(p.x / 50.0f) - 0.5f) * 50.0f;
      const float d = Fract((p.y + z) / 40.0f);
      return d < 0.5f ? base : accent;
    }
    case Surface::Slabs: {
      const float n = Noise(p, 8.0f, 32, 64, 13);
      // The cross joints come every 102.4 pixels, exactly five to a tile, and a 3-pixel joint runs
      // down the middle.
      const bool joint = Fract(p.y / 102.4f) < 0.03f || std::abs(p.x - 128.0f) < 1.5f;
      return joint ? Shade(accent, 0.8f) : Mix(base, accent, n * 0.7f);
    }
    case Surface::Stars: {
      Color c = Mix(base, Hex(0x3F2C85), Noise(p, 40.0f, 7, 13, 21));
      // One hash for each 4 x 4 block, so a star is a small square. Roughly 1.5% of the blocks
      // pass the first limit and another 2.5% the second.
      const float h = Hash(int(p.x / 4), int(p.y / 4), 17);
      if (h > 0.985f) c = Mix(c, accent, 0.9f);
      else if (h > 0.96f) c = Mix(c, Hex(0xB8A8FF), 0.5f);
      return c;
    }
    case Surface::Rainbow: {
      // The hue makes one full turn over the tile height, so the last row meets the first without
      // a jump.
      Color c = Hsv(p.y / kTrackH, 0.45f, 1.0f);
      return c;
    }
  }
  // Each surface returns from its own case; this covers a value outside the enum.
  return base;
}

// Layers the picture from the bottom up. Each layer is opaque and hides what is under it, so the
// order matters: shoulders cover the surface pattern outside the road, then kerbs and lane marks
// go on top.
Canvas Track(const TrackStyle& s) {
  Canvas c(kTrackW, kTrackH);
  c.Paint(Everything, [&](vec2 p) { return SurfaceAt(s, p); });
  // Shoulders outside the road (under and past the kerb tubes): a darker band.
  c.Fill([&](vec2 p) { return std::min(p.x - kRoadL, kRoadR - p.x); }, Shade(Hex(s.kerbA), 0.75f));
  // Kerb strips along both road edges: blocks of the two kerb colours.
  const float kerbW = 12.0f;
  // The two strips lie just inside the road edges, x 28 to 40 and 216 to 228. The colours change
  // every 32 pixels, so eight pairs fit the tile height exactly.
  c.Paint([&](vec2 p) { return std::max(std::min(std::abs(p.x - kRoadL - kerbW * 0.5f), std::abs(p.x - kRoadR + kerbW * 0.5f)) - kerbW * 0.5f, -1.0f); },
          [&](vec2 p) { return Fract(p.y / 64.0f) < 0.5f ? Hex(s.kerbA) : Hex(s.kerbB); });
  // Lane marks: two dividers at a third and two thirds of the road.
  const Color lane = Hex(s.lane);
  const float width = kRoadR - kRoadL;
  // With a 200-pixel road the dividers stand at about x = 94.7 and 161.3.
  for (float x : {kRoadL + width / 3.0f, kRoadL + 2.0f * width / 3.0f}) {
    switch (s.lanes) {
      case Lanes::Dashed:
        // Dashes are 72 pixels long on a spacing of 128. The first covers y 28 to 100, so none is
        // cut by the tile edge and the gaps stay equal across tiles.
        for (int i = 0; i < 4; ++i) c.Fill([&](vec2 p) { return Box(p, {x, (i + 0.5f) * 128.0f}, {3.5f, 36.0f}, 3.5f); }, lane);
        break;
      case Lanes::Solid: c.Fill([&](vec2 p) { return std::abs(p.x - x) - 3.0f; }, lane); break;
      case Lanes::Dotted:
        for (int i = 0; i < 8; ++i) c.Fill([&](vec2 p) { return Circle(p, {x, (i + 0.5f) * 64.0f}, 6.0f); }, lane);
        break;
      case Lanes::Double: c.Fill([&](vec2 p) { return std::min(std::abs(p.x - x - 5), std::abs(p.x - x + 5)) - 2.0f; }, lane); break;
      case Lanes::Chevrons:
        for (int i = 0; i < 4; ++i) {
          const float y = (i + 0.5f) * 128.0f;
          // Three points make one arrow with its tip towards smaller y, which is up in the
          // picture.
          c.Fill([&](vec2 p) { return Polyline(p, {{x - 12, y + 10}, {x, y - 6}, {x + 12, y + 10}}, 6.0f); }, lane);
        }
        break;
      case Lanes::None: break;
    }
  }
  return c;
}

// ============================ Skins ============================
// Sphere maps: x = longitude from +z (the side the camera sees) eastward, y = latitude from the
// top pole (row 0, as the sphere mesh maps the picture) to the bottom one. Each skin is a
// function of the unit direction.

constexpr int kSkinW = 256, kSkinH = 128;

// A point on the sphere in both forms, so a skin can use angles for bands and the vector for
// distances. Build it with DirAt, which keeps the two in step.
struct Dir {
  float lon, lat;  // radians; lon in [-pi, pi), 0 = facing the camera
  glm::vec3 d;     // unit direction
};

using SkinFn = std::function<Color(const Dir&)>;

// Brings any angle into [-pi, pi). For 1.5 pi the floor is 1, so one turn comes off and -0.5 pi
// remains.
float Wrap(float a) { return a - kTau * std::floor((a + kPi) / kTau); }
// Angle between a direction and a point of the sphere given by lon/lat.
float AngleTo(const Dir& s, float lon, float lat) {
  const glm::vec3 c{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN,
  // hence the clamp. The result runs from 0 to pi.
  return std::acos(std::clamp(glm::dot(s.d, c), -1.0f, 1.0f));
}

// Vertical slices of equal width, one for each list entry, starting at the back of the ball. The
// list must not be empty, as its size is a divisor. White caps beyond 1.35 radians cover the
// points where the slices would meet.
SkinFn Gores(std::vector<uint32_t> colors) {
  return [colors](const Dir& s) {
    const int n = static_cast<int>(colors.size());
    // The modulo catches a longitude that rounds up to a full turn, which would otherwise index
    // one past the end.
    const int i = static_cast<int>(std::floor((s.lon + kPi) / kTau * n)) % n;
    if (std::abs(s.lat) > 1.35f) return Hex(0xFFFFFF);
    return Hex(colors[static_cast<size_t>(i)]);
  };
}
SkinFn Bands(uint32_t a, uint32_t b, int count) {
  // Splits the latitude range into `count` equal rings. The lowest ring has number 0 and takes
  // colour b; with 8 rings each is 22.5 degrees high.
  return [=](const Dir& s) { return (static_cast<int>(std::floor((s.lat / kPi + 0.5f) * count)) % 2) ? Hex(a) : Hex(b); };
}
SkinFn Dots(uint32_t base, uint32_t dot, float radius) {
  // Dots on the vertices of an icosahedron-like spread: a fixed set of directions.
  return [=](const Dir& s) {
    // Built on the first call and shared by all skins made here, which works because the points do
    // not depend on the colours or the radius.
    static const std::vector<glm::vec3> points = [] {
      std::vector<glm::vec3> v;
      const int n = 26;
      for (int i = 0; i < n; ++i) {  // a Fibonacci sphere
        // Heights go down in equal steps while the angle turns by the golden angle, about 137.5
        // degrees, so the points spread evenly without lining up in columns.
        const float y = 1.0f - 2.0f * (i + 0.5f) / n, r = std::sqrt(1 - y * y), a = i * 2.39996f;
        v.push_back({r * std::sin(a), y, r * std::cos(a)});
      }
      return v;
    }();
    // Starts above pi, the largest possible angle, so the first point always replaces it.
    float best = 10.0f;
    for (const glm::vec3& p : points) best = std::min(best, std::acos(std::clamp(glm::dot(p, s.d), -1.0f, 1.0f)));
    return Mix(Hex(base), Hex(dot), Smooth(0.02f, best - radius));
  };
}
// Use an even nLon: the squares then go on alternating across the back of the ball, where
// longitude jumps from pi to -pi.
SkinFn Checker(uint32_t a, uint32_t b, int nLon, int nLat) {
  return [=](const Dir& s) {
    const int i = static_cast<int>(std::floor((s.lon + kPi) / kTau * nLon));
    const int j = static_cast<int>(std::floor((s.lat / kPi + 0.5f) * nLat));
    return ((i + j) % 2) ? Hex(a) : Hex(b);
  };
}
SkinFn Gradient(uint32_t bottom, uint32_t top) {
  return [=](const Dir& s) { return Mix(Hex(bottom), Hex(top), s.lat / kPi + 0.5f); };
}
// A face looking at the camera: eyes and a mouth; `mood` 1 smiles, -1 frowns.
SkinFn Face(uint32_t skin, uint32_t ink, float mood, bool whiskers = false) {
  return [=](const Dir& s) {
    Color c = Hex(skin);
    const float eyeL = AngleTo(s, -0.32f, 0.25f), eyeR = AngleTo(s, 0.32f, 0.25f);
    c = Mix(c, Hex(ink), Smooth(0.02f, std::min(eyeL, eyeR) - 0.12f));
    // Glints, painted after the eyes so they show. Both are shifted the same way, as if lit by one
    // lamp.
    c = Mix(c, Hex(0xFFFFFF), Smooth(0.02f, std::min(AngleTo(s, -0.28f, 0.3f), AngleTo(s, 0.36f, 0.3f)) - 0.04f));
    // Mouth: an arc below the eyes.
    const float lon = Wrap(s.lon);
    // With mood 1 the middle of the mouth sits at -0.40 and its ends near -0.28, a smile. With
    // mood -1 the middle rises to -0.16 while the ends stay, a frown. Values between flatten the
    // curve.
    const float curve = -0.28f - mood * (0.12f - lon * lon * 0.6f);
    // Beyond 0.45 radians the distance is set to 1, far enough that no ink is drawn and the mouth
    // ends there.
    const float mouth = (std::abs(lon) < 0.45f) ? std::abs(s.lat - curve) - 0.04f : 1.0f;
    c = Mix(c, Hex(ink), Smooth(0.02f, mouth));
    if (mood < 0) {  // brows
      const float browL = std::abs(s.lat - (0.48f + (lon + 0.32f) * 0.5f)) - 0.035f;
      const float browR = std::abs(s.lat - (0.48f - (lon - 0.32f) * 0.5f)) - 0.035f;
      // Each brow spans longitudes 0.16 to 0.48 on its own side; the value 1 switches it off
      // elsewhere.
      const float brow = (std::abs(std::abs(lon) - 0.32f) < 0.16f) ? std::min(lon < 0 ? browL : 1.0f, lon > 0 ? browR : 1.0f) : 1.0f;
      c = Mix(c, Hex(ink), Smooth(0.02f, brow));
    }
    if (whiskers) {
      float w = 1.0f;
      // Three whiskers a side fan out: their spacing is 0.1 near the nose and 0.19 at the tips.
      // Using the absolute longitude mirrors them.
      for (float k : {-0.1f, 0.0f, 0.1f})
        if (std::abs(lon) > 0.3f && std::abs(lon) < 0.9f) w = std::min(w, std::abs(s.lat - (-0.05f + k + (std::abs(lon) - 0.3f) * k * 1.5f)) - 0.012f);
      c = Mix(c, Hex(ink), Smooth(0.02f, w));
      c = Mix(c, Hex(0xFF8FB1), Smooth(0.02f, AngleTo(s, 0.0f, 0.02f) - 0.07f));  // nose
    }
    return c;
  };
}
SkinFn Planet(uint32_t sea, uint32_t land, uint32_t pole, int seed, float landShare) {
  return [=](const Dir& s) {
    // Spreads the sphere over a 64 x 32 area, so the noise cell sizes below are in those units.
    const vec2 p{(s.lon + kPi) / kTau * 64.0f, (s.lat / kPi + 0.5f) * 32.0f};
    const float n = Noise(p, 6.0f, 11, 6, seed) * 0.65f + Noise(p, 2.5f, 26, 13, seed + 1) * 0.35f;
    // `landShare` sets a threshold, not an exact area: 0.42 makes land wherever the noise is above
    // 0.58. The polar caps come after, so they cover land and sea alike.
    Color c = n > 1.0f - landShare ? Hex(land) : Hex(sea);
    if (std::abs(s.lat) > 1.25f) c = Hex(pole);
    return c;
  };
}
SkinFn Craters(uint32_t base, uint32_t crater, int seed) {
  return [=](const Dir& s) {
    Color c = Mix(Hex(base), Shade(Hex(base), 0.85f), Noise({(s.lon + kPi) * 10, s.lat * 10}, 2.0f, 32, 16, seed));
    for (int i = 0; i < 14; ++i) {
      // The third hash argument is the skin's seed and the second tells the drawn values apart, so
      // longitude, latitude and radius do not follow each other. Centres stay within 1.3 radians
      // of the equator.
      const float lon = Hash(i, 1, seed) * kTau - kPi, lat = (Hash(i, 2, seed) - 0.5f) * 2.6f;
      const float r = 0.12f + Hash(i, 3, seed) * 0.18f;
      const float a = AngleTo(s, lon, lat);
      c = Mix(c, Hex(crater), Smooth(0.02f, a - r) * 0.8f);
      // A darker rim along the crater's edge. It goes on after the floor, and later craters
      // overlap earlier ones.
      c = Mix(c, Shade(Hex(crater), 0.7f), Smooth(0.015f, std::abs(a - r) - 0.02f) * 0.6f);
    }
    return c;
  };
}
SkinFn Jupiter() {
  return [](const Dir& s) {
    const float t = s.lat / kPi + 0.5f;
    // About six light and dark cycles from pole to pole. The ripple has a whole number of waves,
    // three, around the ball, so the bands join up at the back.
    const float wave = std::sin(t * 38.0f + std::sin(s.lon * 3.0f) * 0.6f);
    Color c = Mix(Hex(0xF1D9B5), Hex(0xC58B5A), 0.5f + 0.5f * wave);
    c = Mix(c, Hex(0xC2402E), Smooth(0.03f, AngleTo(s, 0.5f, -0.35f) * 1.0f - 0.22f));
    return c;
  };
}
SkinFn Soccer() {
  // Black patches at the 12 vertices of an icosahedron (the pentagons), white elsewhere.
  return [](const Dir& s) {
    static const std::vector<glm::vec3> v = [] {
      const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
      std::vector<glm::vec3> r = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
      // Needed because the dot product below gives the cosine of the angle only for unit vectors.
      for (auto& p : r) p = glm::normalize(p);
      return r;
    }();
    float best = 10.0f;
    for (const auto& p : v) best = std::min(best, std::acos(std::clamp(glm::dot(p, s.d), -1.0f, 1.0f)));
    Color c = Hex(0xFFFFFF);
    // The patches are round, 0.3 radians in radius. Neighbouring vertices are about 1.1 radians
    // apart, so they stay well separated.
    c = Mix(c, Hex(0x1A1A1A), Smooth(0.02f, best - 0.3f));
    return c;
  };
}
SkinFn Seams(uint32_t base, uint32_t seam, float width, bool baseball) {
  // A tennis/baseball seam: a curve that wanders around the equator.
  return [=](const Dir& s) {
    // Two whole waves around the ball bring the curve back to its start, so the seam is one closed
    // line.
    const float curve = 0.75f * std::sin(2.0f * s.lon);
    const float d = std::abs(s.lat - curve) * std::cos(s.lat * 0.5f);
    Color c = Hex(base);
    if (baseball) {
      // Two thin lines, one on each side of the curve, with nothing on the curve itself. This
      // branch does not use `width`.
      c = Mix(c, Hex(seam), Smooth(0.01f, std::abs(d - 0.06f) - 0.012f));
      // Repeats 24 times around the ball; the test below draws a stitch over about a third of each
      // step, just outside the lines.
      const float stitch = std::abs(Fract(s.lon * 12.0f / kPi) - 0.5f);
      if (d > 0.06f && d < 0.13f && stitch < 0.18f) c = Hex(seam);
    } else {
      c = Mix(c, Hex(seam), Smooth(0.015f, d - width));
    }
    return c;
  };
}
SkinFn Basketball() {
  return [](const Dir& s) {
    Color c = Mix(Hex(0xF07C1F), Hex(0xD9600A), Hash(int((s.lon + kPi) * 80), int(s.lat * 80), 1) * 0.4f);
    const float lonLine = std::min(std::abs(Wrap(s.lon)), std::abs(Wrap(s.lon - kPi / 2)));
    // Four meridians and the equator. Meridians crowd together towards the poles, so the longitude
    // gap is multiplied by cos(lat) to keep the lines about equally thick.
    float d = std::min({lonLine * std::cos(s.lat), std::abs(Wrap(s.lon + kPi / 2)) * std::cos(s.lat), std::abs(Wrap(s.lon - kPi)) * std::cos(s.lat), std::abs(s.lat)});
    const float side = std::abs(std::abs(Wrap(s.lon)) - kPi / 2);  // the two curved seams
    // `side` is 0 at the ball's left and right, so this draws an oval around each of them. At the
    // equator it crosses 0.9 - 0.15 = 0.75 radians from that middle.
    d = std::min(d, std::abs(side - 0.9f * std::cos(s.lat) + 0.15f) * 0.6f);
    return Mix(c, Hex(0x2A1408), Smooth(0.01f, d - 0.025f));
  };
}
SkinFn EightBall() {
  return [](const Dir& s) {
    Color c = Hex(0x15151A);
    const float a = AngleTo(s, 0.0f, 0.15f);
    c = Mix(c, Hex(0xFFFFFF), Smooth(0.02f, a - 0.38f));
    // The digit 8: two rings.
    const float r1 = std::abs(AngleTo(s, 0.0f, 0.27f) - 0.085f) - 0.025f;
    const float r2 = std::abs(AngleTo(s, 0.0f, 0.04f) - 0.1f) - 0.028f;
    return Mix(c, Hex(0x15151A), Smooth(0.015f, std::min(r1, r2)));
  };
}
SkinFn Volleyball() {
  return [](const Dir& s) {
    // Three families of curved panels about the three axes.
    const glm::vec3 q = glm::abs(s.d);
    // The largest component picks one of three axes, as on the faces of a cube, so opposite sides
    // share a colour.
    const int axis = (q.x > q.y && q.x > q.z) ? 0 : (q.y > q.z ? 1 : 2);
    // A second component cuts each side into three strips: the dark lines fall where it is -1/3 or
    // 1/3, since 1/3 * 1.5 + 0.5 is a whole number.
    const float band = Fract((axis == 0 ? s.d.y : axis == 1 ? s.d.z : s.d.x) * 1.5f + 0.5f);
    const std::array<uint32_t, 3> cols = {0xFFFFFF, 0x2F6FE0, 0xFFD23F};
    Color c = Hex(cols[static_cast<size_t>(axis)]);
    if (band < 0.06f || band > 0.94f) c = Hex(0x1B2A49);
    return c;
  };
}
SkinFn Metal(uint32_t light, uint32_t dark) {
  return [=](const Dir& s) {
    const float t = 0.5f + 0.5f * s.d.y;  // a sky-over-ground reflection
    const float brushed = Noise({(s.lon + kPi) * 40, s.lat * 4}, 1.5f, 251, 13, 2) * 0.12f;
    // Squaring t keeps the lower half dark: the equator has t = 0.5 but only 0.25 of the light
    // colour. The brushed noise adds at most 0.12.
    return Mix(Hex(dark), Hex(light), std::clamp(t * t + brushed, 0.0f, 1.0f));
  };
}
SkinFn Glass(uint32_t tint) {
  return [=](const Dir& s) {
    Color c = Mix(Hex(tint), Hex(0xFFFFFF), std::pow(std::max(s.d.y, 0.0f), 3.0f) * 0.6f);
    // A faint bright ring 1.2 radians from the front, near the visible rim. Only the colour is set
    // here; SkinPreview takes see-through from the finish.
    c = Mix(c, Hex(0xFFFFFF), Smooth(0.02f, std::abs(AngleTo(s, 0.0f, 0.0f) - 1.2f) - 0.05f) * 0.5f);
    return c;
  };
}
SkinFn RainbowBands() {
  // Using only 0.85 of the hue circle stops short of red coming round again, so the two poles
  // differ.
  return [](const Dir& s) { return Hsv((s.lat / kPi + 0.5f) * 0.85f, 0.75f, 1.0f); };
}
SkinFn Zigzag(uint32_t a, uint32_t b) {
  return [=](const Dir& s) {
    const float z = std::abs(Fract(s.lon * 8.0f / kPi) - 0.5f) * 0.3f;
    // Adding 2 keeps the number positive even at the bottom pole, so the remainder is 0 or 1 and
    // the bands alternate properly.
    return (static_cast<int>(std::floor((s.lat + z + 2.0f) * 3.0f)) % 2) ? Hex(a) : Hex(b);
  };
}
SkinFn Hearts(uint32_t base, uint32_t heart) {
  return [=](const Dir& s) {
    const float cellLon = kTau / 8.0f, cellLat = kPi / 5.0f;
    const int row = static_cast<int>(std::floor((s.lat + kPi / 2) / cellLat));
    // Odd rows move half a cell. The row must be found first, from latitude alone.
    const float lon = s.lon + (row % 2) * cellLon * 0.5f;
    vec2 p{Fract((lon + kPi) / cellLon) - 0.5f, Fract((s.lat + kPi / 2) / cellLat) - 0.5f};
    // Cells get narrower towards the poles, so x shrinks with them to keep the hearts' shape; the
    // floor of 0.2 stops it reaching zero there.
    p.x *= std::max(std::cos(s.lat), 0.2f) * 1.6f;
    // A heart from two circles and a triangle (y up).
    const float d = std::min({glm::length(p - vec2(-0.12f, 0.08f)) - 0.14f, glm::length(p - vec2(0.12f, 0.08f)) - 0.14f,
                              std::max(std::abs(p.x) * 1.1f + (0.05f - p.y) * 0.8f - 0.2f, -0.3f - p.y)});
    return Mix(Hex(base), Hex(heart), Smooth(0.03f, d));
  };
}
SkinFn StarsOn(uint32_t base, uint32_t star) {
  return [=](const Dir& s) {
    Color c = Hex(base);
    for (int i = 0; i < 18; ++i) {
      const float lon = Hash(i, 7, 4) * kTau - kPi, lat = (Hash(i, 8, 4) - 0.5f) * 2.8f;
      const float a = AngleTo(s, lon, lat);
      // Needed for more than speed: the flat projection below would also map the far side of the
      // ball onto the star. A star reaches only about 0.17 radians, so nothing is cut off.
      if (a > 0.3f) continue;
      // A five-pointed star in the tangent plane.
      const glm::vec3 cdir{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
      // Star centres stay within 1.4 radians of the equator, so they never line up with the y axis
      // and the cross product has a length to normalise.
      const glm::vec3 east = glm::normalize(glm::cross(glm::vec3(0, 1, 0), cdir));
      const glm::vec3 north = glm::cross(cdir, east);
      // Scales so 100 units are about one radian, and flips north because the outline below is
      // built with y down.
      const vec2 p{glm::dot(s.d, east) * 100.0f, -glm::dot(s.d, north) * 100.0f};
      std::vector<vec2> v;
      for (int k = 0; k < 10; ++k) {
        const float ang = -kPi / 2 + k * kPi / 5;
        // Long and short radii alternate over ten corners, which makes five points. The first
        // corner, at -90 degrees, points north.
        const float r = (k % 2 == 0) ? 17.0f : 7.0f;
        v.push_back({std::cos(ang) * r, std::sin(ang) * r});
      }
      c = Mix(c, Hex(star), Smooth(1.0f, Polygon(p, v)));
    }
    return c;
  };
}
SkinFn Camo() {
  return [](const Dir& s) {
    const vec2 p{(s.lon + kPi) / kTau * 64.0f, (s.lat / kPi + 0.5f) * 32.0f};
    // 64 / 4 = 16 and 32 / 4 = 8 cells, so the first noise closes exactly at the back of the ball.
    const float a = Noise(p, 4.0f, 16, 8, 31), b = Noise(p, 3.0f, 22, 11, 32);
    // The order of the tests decides overlaps: dark green wins over tan, and tan over mid green.
    if (a > 0.62f) return Hex(0x3B4A24);
    if (b > 0.6f) return Hex(0x8A7A4A);
    if (a < 0.35f) return Hex(0x5E7A34);
    return Hex(0x7D9A4A);
  };
}
SkinFn Lava() {
  return [](const Dir& s) {
    const vec2 p{(s.lon + kPi) / kTau * 64.0f, (s.lat / kPi + 0.5f) * 32.0f};
    const float n = Noise(p, 3.0f, 22, 11, 41) * 0.6f + Noise(p, 1.2f, 54, 27, 42) * 0.4f;
    // Small where the noise crosses its middle value, so the glow follows contour lines and forms
    // a network of veins.
    const float crack = std::abs(n - 0.5f);
    Color c = Mix(Hex(0x2A0A08), Hex(0x5A1410), n);
    c = Mix(c, Hex(0xFFB020), Smooth(0.02f, crack - 0.05f));
    return c;
  };
}

// The list is built on first use and lives until the program ends, so callers may keep references
// into it. The position is the skin number: SkinFinishOf relies on it, so a reordering must be
// matched there.
const std::vector<SkinFn>& Skins() {
  static const std::vector<SkinFn> skins = {
      Gores({0xFFFFFF, 0xD3DBE6}),                                 // 0 classic
      Gores({0xFF4B5C, 0xFFFFFF, 0xFFD23F, 0xFFFFFF, 0x3D8BFF, 0xFFFFFF}),  // 1 beach ball
      Bands(0xFF3B3B, 0xFFFFFF, 8),                                // 2 candy stripes
      Bands(0x1F4E9A, 0xFFFFFF, 10),                               // 3 sailor
      Gores({0x2FB36B, 0xFFE45C, 0x2FB36B, 0xFFE45C, 0x2FB36B, 0xFFE45C, 0x2FB36B, 0xFFE45C}),  // 4 melon
      Dots(0xFFC2DA, 0xFFFFFF, 0.22f),                             // 5 pink dots
      Dots(0xFFD23F, 0x1A1A1A, 0.2f),                              // 6 bee dots
      Checker(0x111111, 0xFFFFFF, 8, 4),                           // 7 checker
      Checker(0xE53950, 0x2E5BD9, 6, 4),                           // 8 harlequin
      Gradient(0x7A2CBF, 0xFFB347),                                // 9 sunset
      Gradient(0x0B2A6B, 0x4FE3F0),                                // 10 ocean
      Face(0xFFD23F, 0x3A2A10, 1.0f),                              // 11 smiley
      Face(0xFF5A4E, 0x3A0A08, -1.0f),                             // 12 grump
      Face(0xB8BCC6, 0x2A2A30, 0.6f, true),                        // 13 kitty
      Planet(0x2C7BE0, 0x3FAE4A, 0xFFFFFF, 5, 0.42f),              // 14 earth
      Craters(0xD8643A, 0xA8401E, 6),                              // 15 mars
      Jupiter(),                                                   // 16 giant
      Craters(0xC9CCD2, 0x9A9EA8, 8),                              // 17 moon
      Soccer(),                                                    // 18 football
      Basketball(),                                                // 19 basketball
      Seams(0xD7F24A, 0xFFFFFF, 0.035f, false),                    // 20 tennis
      Seams(0xFAF7EE, 0xD8302A, 0.0f, true),                       // 21 baseball
      EightBall(),                                                 // 22 eight ball
      Volleyball(),                                                // 23 volleyball
      Metal(0xFFF0B0, 0xB07A10),                                   // 24 gold
      Metal(0xFFFFFF, 0x6A7480),                                   // 25 chrome
      Metal(0xFFC7A0, 0x9A4A22),                                   // 26 copper
      Glass(0x7FD8FF),                                             // 27 blue glass
      Glass(0x8CFFB0),                                             // 28 green glass
      RainbowBands(),                                              // 29 rainbow
      Zigzag(0x8E5BFF, 0xFFFFFF),                                  // 30 zigzag
      Hearts(0xFFE1EC, 0xFF3D7F),                                  // 31 hearts
      StarsOn(0x1B2A6B, 0xFFD23F),                                 // 32 night stars
      Camo(),                                                      // 33 camo
      Lava(),                                                      // 34 lava
      Planet(0x6B3FA0, 0x38E0C8, 0xF4F7FF, 9, 0.5f),               // 35 alien world
  };
  return skins;
}

// Callers may pass any longitude. Only the stored angle needs wrapping, as sine and cosine repeat
// by themselves.
Dir DirAt(float lon, float lat) {
  return {Wrap(lon), lat, {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)}};
}

}  // namespace

// A negative or too large number throws std::out_of_range, since the cast turns negatives into
// huge indices.
Canvas Track(int i) { return Track(kTracks.at(static_cast<size_t>(i))); }

Canvas Skin(int i) {
  const SkinFn& fn = Skins().at(static_cast<size_t>(i));
  Canvas c(kSkinW, kSkinH);
  c.Paint(Everything, [&](vec2 p) {
    // The sphere mesh maps the first row of the picture to its top pole.
    const float lon = p.x / kSkinW * kTau, lat = (0.5f - p.y / kSkinH) * kPi;
    // Longitudes here run from 0 to a full turn, so the front of the ball is at the picture's left
    // and right edges; DirAt wraps the right half to negative values.
    return fn(DirAt(lon, lat));
  });
  return c;
}

// Picks the finish by skin number, so it must change together with the order of the list in Skins.
SkinFinish SkinFinishOf(int i) {
  if (i >= 24 && i <= 26) return {0.9f, 1.0f};  // metals
  if (i == 27 || i == 28) return {1.0f, 0.6f};  // glass
  if (i == 22) return {0.6f, 1.0f};             // the eight ball is polished
  return {0.15f, 1.0f};
}

Canvas SkinPreview(int i) {
  const SkinFn& fn = Skins().at(static_cast<size_t>(i));
  const SkinFinish finish = SkinFinishOf(i);
  const int s = 128;
  // Leaves 8 pixels around the ball, enough for the shadow, which sits 4 pixels lower.
  const float r = 56.0f;
  const vec2 c{s / 2.0f, s / 2.0f};
  Canvas out(s, s);
  const glm::vec3 light = glm::normalize(glm::vec3(0.45f, 0.6f, 0.65f));  // from the upper left, as seen
  // A soft shadow under the ball, then the ball.
  out.Fill([&](vec2 p) { return Circle(p, c + vec2(0, 4), r); }, Hex(0x000000, 0.25f));
  out.Paint([&](vec2 p) { return Circle(p, c, r); }, [&](vec2 p) {
    // Seen from +z: the viewer's right is world -x.
    const float sx = (p.x - c.x) / r, sy = (c.y - p.y) / r;
    // Anti-aliased rim pixels can lie slightly outside the circle, where the root would be of a
    // negative number; z is then 0.
    const float z = std::sqrt(std::max(0.0f, 1.0f - sx * sx - sy * sy));
    const glm::vec3 n{-sx, sy, z};
    const float lat = std::asin(std::clamp(n.y, -1.0f, 1.0f)), lon = std::atan2(n.x, n.z);
    Color col = fn(DirAt(lon, lat));
    const glm::vec3 l{-light.x, light.y, light.z};
    const float diffuse = std::max(glm::dot(n, l), 0.0f);
    // Even unlit parts keep 45% brightness. Full light gives 1.05, so the channels are capped at 1
    // further down.
    col = Shade(col, 0.45f + 0.6f * diffuse);
    // Halfway between the light and the viewer, who is along +z; the highlight peaks where the
    // surface faces this way, and the power of 40 keeps it small.
    const glm::vec3 h = glm::normalize(l + glm::vec3(0, 0, 1));
    const float highlight = std::pow(std::max(glm::dot(n, h), 0.0f), 40.0f) * finish.specular;
    col = Mix(col, Hex(0xFFFFFF), std::clamp(highlight, 0.0f, 1.0f));
    col.r = std::min(col.r, 1.0f), col.g = std::min(col.g, 1.0f), col.b = std::min(col.b, 1.0f);
    // Highlights make see-through skins more solid: opacity 0.6 with a highlight of 0.5 gives 0.6
    // + 0.4 * 0.5 = 0.8. At opacity 1 this changes nothing.
    col.a = finish.opacity + (1.0f - finish.opacity) * highlight;
    return col;
  });
  return out;
}

}  // namespace gen
