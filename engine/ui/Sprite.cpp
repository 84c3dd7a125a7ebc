// Sprites decoded with stb_image (libstb ships the compiled decoder).
#include "engine/ui/Sprite.h"

#include <stb_image.h>

#include "engine/platform/Log.h"

namespace eng {

std::shared_ptr<Sprite> Sprite::Load(const std::string& fullPath, std::string& error) {
  // Decoded whole once so a damaged file is refused at load, not drawn as a blank box later;
  // the pixels are dropped again and decoded when the sprite is first drawn.
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(fullPath.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = std::string("cannot decode the image: ") + (why ? why : "unknown reason");
    return nullptr;
  }
  stbi_image_free(data);
  if (w <= 0 || h <= 0) {
    error = "cannot decode the image: it has no pixels";
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->width_ = w;
  s->height_ = h;
  s->path_ = fullPath;
  return s;
}

std::shared_ptr<Sprite> Sprite::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
  auto s = std::make_shared<Sprite>();
  s->width_ = width;
  s->height_ = height;
  s->pixels_ = std::move(rgba);
  s->pixels_.resize(static_cast<size_t>(width) * height * 4);
  s->decoded_ = true;
  return s;
}

const std::vector<uint8_t>& Sprite::Pixels() const {
  if (decoded_ || path_.empty()) return pixels_;
  decoded_ = true;
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path_.c_str(), &w, &h, &channels, 4);
  if (!data || w != width_ || h != height_) {
    log::Error("sprite {}: could not decode ({})", path_, data ? "size changed" : stbi_failure_reason());
    if (data) stbi_image_free(data);
    pixels_.clear();
    return pixels_;
  }
  pixels_.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return pixels_;
}

void Sprite::DropPixels() const {
  if (path_.empty()) return;
  pixels_.clear();
  pixels_.shrink_to_fit();
  decoded_ = false;
}

}  // namespace eng
