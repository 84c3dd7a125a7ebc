// Sprites decoded with stb_image (libstb ships the compiled decoder).
#include "engine/ui/Sprite.h"

#include <stb_image.h>

namespace eng {

std::shared_ptr<Sprite> Sprite::Load(const std::string& fullPath, std::string& error) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(fullPath.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = std::string("cannot decode the image: ") + (why ? why : "unknown reason");
    return nullptr;
  }
  std::vector<uint8_t> pixels(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return FromPixels(w, h, std::move(pixels));
}

std::shared_ptr<Sprite> Sprite::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
  auto s = std::make_shared<Sprite>();
  s->width_ = width;
  s->height_ = height;
  s->pixels_ = std::move(rgba);
  s->pixels_.resize(static_cast<size_t>(width) * height * 4);
  return s;
}

}  // namespace eng
