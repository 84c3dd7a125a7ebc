// Sprite files: checked at load, decoded only when drawn, freed and decoded again on demand, and
// a file that breaks after its load gives no pixels instead of a crash.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "engine/ui/Batch2D.h"
#include "engine/ui/Sprite.h"

namespace {

namespace fs = std::filesystem;

TEST(SpriteFile, CheckedAtLoadDecodedOnDemandAndSafeWhenItBreaks) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("spindrel_sprite_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // 3x2, rows top first: a red top row and a half-transparent blue bottom row.
  const uint8_t px[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 255, 128, 0, 0, 255, 128};
  const std::string png = (dir / "two_rows.png").string();
  ASSERT_TRUE(stbi_write_png(png.c_str(), 3, 2, 4, px, 3 * 4));

  std::string error;
  auto sprite = eng::Sprite::Load(png, error);
  ASSERT_TRUE(sprite) << error;
  EXPECT_EQ(sprite->Width(), 3);
  EXPECT_EQ(sprite->Height(), 2);
  EXPECT_EQ(sprite->Pixels(), std::vector<uint8_t>(std::begin(px), std::end(px)));
  sprite->DropPixels();
  EXPECT_EQ(sprite->Pixels(), std::vector<uint8_t>(std::begin(px), std::end(px))) << "decoded again after a drop";

  // Broken after it was loaded: no pixels (the draw falls back to plain colour), no crash.
  sprite->DropPixels();
  std::ofstream(png, std::ios::binary | std::ios::trunc) << "not a picture any more";
  EXPECT_TRUE(sprite->Pixels().empty());

  // Not an image at load: refused with the reason.
  EXPECT_FALSE(eng::Sprite::Load(png, error));
  EXPECT_NE(error.find("cannot decode the image"), std::string::npos) << error;
  EXPECT_FALSE(eng::Sprite::Load((dir / "missing.png").string(), error));
  fs::remove_all(dir);
}

// A run that draws keeps what the load decoded (the load runs on the scene worker, the first
// draw must not decode again), until the scene has shown its first frame.
TEST(SpriteFile, ARunThatDrawsKeepsTheLoadsPixelsUntilTheyAreLetGo) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("spindrel_sprite_kept_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const uint8_t px[] = {10, 20, 30, 255, 40, 50, 60, 128};
  const std::string png = (dir / "kept.png").string();
  ASSERT_TRUE(stbi_write_png(png.c_str(), 2, 1, 4, px, 2 * 4));
  std::string error;
  eng::Sprite::KeepDecodedAtLoad(true);
  auto kept = eng::Sprite::Load(png, error);
  eng::Sprite::KeepDecodedAtLoad(false);
  auto plain = eng::Sprite::Load(png, error);
  ASSERT_TRUE(kept && plain) << error;
  fs::remove(png);  // what is drawn now can only come from the load
  EXPECT_EQ(kept->Pixels(), std::vector<uint8_t>(std::begin(px), std::end(px)));
  EXPECT_TRUE(plain->Pixels().empty()) << "a headless run's load keeps no pixels";
  eng::Sprite::DropKeptPixels();
  EXPECT_TRUE(kept->Pixels().empty()) << "the kept pixels were not let go";
  fs::remove_all(dir);
}

TEST(SpriteFile, MadeInCodeKeepsItsPixels) {
  auto sprite = eng::Sprite::FromPixels(1, 1, {1, 2, 3, 4});
  sprite->DropPixels();
  EXPECT_EQ(sprite->Pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace

namespace {

// Straight-alpha RGBA from a function of the texel.
std::vector<uint8_t> Paint(int w, int h, const std::function<glm::u8vec4(int, int)>& at) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const glm::u8vec4 c = at(x, y);
      for (int i = 0; i < 4; ++i) px[(static_cast<size_t>(y) * w + x) * 4 + i] = c[i];
    }
  return px;
}

glm::u8vec4 Disc(int x, int y, int size, float outer, float inner, glm::u8vec3 rgb) {
  const float r = std::hypot(x + 0.5f - size * 0.5f, y + 0.5f - size * 0.5f);
  const uint8_t a = r < inner ? 0 : r < outer ? 255 : r < outer + 1.5f ? 120 : 0;
  return {rgb, a};
}

}  // namespace

// Every bilinear read inside a band's clear parts meets only clear texels, and inside its solid
// part only the solid colour: a read at u (texels) takes the texels floor(u - 0.5) and the one
// after, so [a, b) reads texels a - 1 .. b (held to the edges).
TEST(SpriteParts, ClearAndSolidPartsReadOnlyWhatTheyClaim) {
  struct Case {
    const char* name;
    int w, h;
    std::function<glm::u8vec4(int, int)> at;
    bool solid, clear;  // whether some band must have a solid part, a clear part
  };
  const glm::u8vec3 white{255, 255, 255}, pink{200, 40, 90}, blue{0, 0, 255};
  const Case cases[] = {
      {"white disc", 64, 64, [&](int x, int y) { return Disc(x, y, 64, 28, 0, white); }, true, true},
      {"ring, clear middle", 64, 64, [&](int x, int y) { return Disc(x, y, 64, 28, 14, white); }, true, true},
      {"pure blue pill", 96, 32,
       [&](int x, int y) { return Disc(x < 16 ? x : x > 80 ? x - 64 : 16, y, 32, 14, 0, blue); },
       true, true},
      {"pink disc: not a plain colour to the bit", 64, 64, [&](int x, int y) { return Disc(x, y, 64, 28, 0, pink); },
       false, true},
      {"gradient", 40, 40, [](int x, int y) { return glm::u8vec4(255, x * 6, y * 6, 255); }, false, false},
      {"all clear", 20, 20, [](int, int) { return glm::u8vec4(0); }, false, true},
      {"too small", 2, 2, [](int, int) { return glm::u8vec4(255); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> px = Paint(c.w, c.h, c.at);
    // A part costing a single row: these small sprites are cut into many bands.
    const eng::ui::SpriteParts parts = eng::ui::SpritePartsOf(c.w, c.h, px.data(), 1.0f);
    const auto premul = [&](int x, int y) {
      x = std::clamp(x, 0, c.w - 1);
      y = std::clamp(y, 0, c.h - 1);
      const uint8_t* p = &px[(static_cast<size_t>(y) * c.w + x) * 4];
      return glm::u8vec4((p[0] * p[3] + 127) / 255, (p[1] * p[3] + 127) / 255, (p[2] * p[3] + 127) / 255, p[3]);
    };
    const auto reads = [&](int x0, int x1, int y0, int y1, glm::u8vec4 want) {
      if (x1 <= x0) return true;
      for (int y = y0 - 1; y <= y1; ++y)
        for (int x = x0 - 1; x <= x1; ++x)
          if (premul(x, y) != want) return false;
      return true;
    };
    bool anySolid = false, anyClear = false;
    int row = 0;
    for (const eng::ui::SpriteBand& b : parts.bands) {
      ASSERT_EQ(b.y0, row) << "bands run top to bottom with no gap";
      ASSERT_LT(b.y0, b.y1);
      row = b.y1;
      ASSERT_LE(b.clearLeft, b.clearRight);
      EXPECT_TRUE(reads(0, b.clearLeft, b.y0, b.y1, glm::u8vec4(0))) << "rows " << b.y0 << ".." << b.y1;
      EXPECT_TRUE(reads(b.clearRight, c.w, b.y0, b.y1, glm::u8vec4(0))) << "rows " << b.y0 << ".." << b.y1;
      anyClear = anyClear || b.clearLeft > 0 || b.clearRight < c.w;
      if (b.solid1 > b.solid0) {
        EXPECT_LE(b.clearLeft, b.solid0);
        EXPECT_LE(b.solid1, b.clearRight);
        EXPECT_TRUE(reads(b.solid0, b.solid1, b.y0, b.y1, parts.solid)) << "rows " << b.y0 << ".." << b.y1;
        anySolid = true;
      }
    }
    if (!parts.bands.empty()) {
      EXPECT_EQ(row, c.h) << "bands cover every row";
    }
    EXPECT_EQ(anySolid, c.solid);
    EXPECT_EQ(anyClear, c.clear);
    for (int i = 0; i < 4 && anySolid; ++i) EXPECT_TRUE(parts.solid[i] == 0 || parts.solid[i] == 255);
  }
}
