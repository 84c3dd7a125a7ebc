#pragma once
// A picture for UI images and bars: RGBA pixels decoded from a PNG (or made in code). Scenes
// refer to it by path as an Asset<Sprite>; decoding needs no GL, so headless runs load it too.
// The GL texture is made the first time the sprite is drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Sprite {
 public:
  /// Decodes an image file (PNG, JPEG, ... as stb_image reads them); nullptr and error on failure.
  static std::shared_ptr<Sprite> Load(const std::string& fullPath, std::string& error);
  /// A sprite from straight-alpha RGBA pixels, rows top first (width * height * 4 bytes).
  static std::shared_ptr<Sprite> FromPixels(int width, int height, std::vector<uint8_t> rgba);

  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Straight-alpha RGBA, rows top first.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace eng
