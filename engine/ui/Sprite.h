#pragma once
// A picture for UI images and bars: RGBA pixels from a PNG (or made in code). Scenes refer to it
// by path as an Asset<Sprite>. A file is checked (decoded) when it is loaded; a run that draws
// keeps those pixels until the UI first draws it (the load runs on the scene worker, so the frame
// that first shows a scene does not decode its pictures), a headless run drops them at once. The
// pixels are freed once the GL texture holds them, or once the scene that loaded them has shown
// its first frame without drawing them (they are decoded again when first drawn).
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

  /// Whether sprites loaded from now on keep the pixels their load decoded (runs that draw);
  /// off by default. Any thread.
  static void KeepDecodedAtLoad(bool keep);
  /// Frees the pixels every sprite loaded so far still keeps from its load (main thread, with
  /// no load running on another thread).
  static void DropKeptPixels();

 private:
  int width_ = 0;
  int height_ = 0;
  std::string path_;  ///< empty for a sprite made in code
  mutable bool decoded_ = false;
  mutable std::vector<uint8_t> pixels_;
};

}  // namespace eng
