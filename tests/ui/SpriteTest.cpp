// Sprite files: checked at load, decoded only when drawn, freed and decoded again on demand, and
// a file that breaks after its load gives no pixels instead of a crash.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <stb_image_write.h>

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
