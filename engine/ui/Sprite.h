#pragma once
// A picture for UI images and bars: RGBA pixels from a PNG (or made in code). Scenes refer to it
// by path as an Asset<Sprite>. A file is checked when it is loaded and decoded only when the UI
// first draws it, then freed once the GL texture holds it, so headless runs and the start-up
// never pay for pixels nobody looks at. The GL texture is made the first time it is drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Sprite {
 public:
  /// Checks that an image file (PNG, JPEG, ... as stb_image reads them) is readable and notes its
  /// size; nullptr and error when not.
  static std::shared_ptr<Sprite> Load(const std::string& fullPath, std::string& error);
  /// A sprite from straight-alpha RGBA pixels, rows top first (width * height * 4 bytes).
  static std::shared_ptr<Sprite> FromPixels(int width, int height, std::vector<uint8_t> rgba);

  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Straight-alpha RGBA, rows top first; decodes the file on first use (empty, and logged, if
  /// the file went bad since it was loaded).
  const std::vector<uint8_t>& Pixels() const;
  /// Frees the decoded pixels of a file sprite (they are decoded again when needed).
  void DropPixels() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::string path_;  ///< empty for a sprite made in code
  mutable bool decoded_ = false;
  mutable std::vector<uint8_t> pixels_;
};

}  // namespace eng
