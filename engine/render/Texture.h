#pragma once
// A texture: RGBA8 pixels from a PNG (asset kind "texture", assets/textures/*.png) or made in
// code. A file is checked when it is loaded and decoded only when the renderer first needs it,
// so headless runs never pay for pixels. Rows are kept bottom-up: v = 0 is the image's bottom.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Texture {
 public:
  /// Checks that fullPath is a readable image and notes its size; nullptr and error when not.
  static std::shared_ptr<Texture> FromFile(const std::string& fullPath, std::string& error);
  /// A texture from RGBA8 pixels, rows bottom-up (width * height * 4 bytes).
  static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> rgba, std::string name);
  Texture() = default;
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  /// The file it came from, or the name given to FromPixels.
  const std::string& Name() const { return name_; }
  /// RGBA8 rows bottom-up; decodes the file on first use (empty if the file went bad since).
  const std::vector<uint8_t>& Pixels() const;
  /// Frees decoded pixels of a file texture (they are decoded again when needed).
  void DropPixels() const;

  /// Repeat (true, default) or clamp at the edges.
  bool repeat = true;
  /// Linear filtering with mipmaps (true, default) or nearest.
  bool smooth = true;

  // --- GPU side, owned by the renderer ---
  mutable uint32_t gpuId = 0;
  mutable uint64_t gpuGeneration = 0;

 private:
  int width_ = 0;
  int height_ = 0;
  std::string name_;
  bool fromFile_ = false;
  mutable bool decoded_ = false;
  mutable std::vector<uint8_t> pixels_;
};

}  // namespace eng
