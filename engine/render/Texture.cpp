#include "engine/render/Texture.h"

#include <cstring>

#include <stb_image.h>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/render/GpuGraveyard.h"

namespace eng {

namespace {
// Decodes a picture file to RGBA; only a regular file is read (a FIFO would block the load).
stbi_uc* LoadPicture(const std::string& path, int* w, int* h, int* comp, std::string& why) {
  std::string bytes;
  if (!ReadRegularFile(path, bytes, why)) return nullptr;
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                        w, h, comp, 4);
  if (!data) why = stbi_failure_reason() ? stbi_failure_reason() : "unknown format";
  return data;
}
}  // namespace

namespace render_detail {
std::vector<DeadTexture>& DeadTextures() {
  // Never destroyed: textures held by other statics die after it would.
  static auto* dead = new std::vector<DeadTexture>();
  return *dead;
}
}  // namespace render_detail

Texture::~Texture() {
  if (gpuId != 0) render_detail::DeadTextures().push_back({gpuId, gpuGeneration});
}

std::shared_ptr<Texture> Texture::FromFile(const std::string& fullPath, std::string& error) {
  // Decoded whole once so a damaged file is refused at load; the pixels are decoded again
  // for the upload and dropped after it.
  int w = 0, h = 0, comp = 0;
  std::string why;
  stbi_uc* data = LoadPicture(fullPath, &w, &h, &comp, why);
  if (!data) {
    error = "not a readable image (" + why + ")";
    return nullptr;
  }
  stbi_image_free(data);
  if (w <= 0 || h <= 0) {
    error = "image has no pixels";
    return nullptr;
  }
  auto t = std::make_shared<Texture>();
  t->width_ = w;
  t->height_ = h;
  t->name_ = fullPath;
  t->fromFile_ = true;
  return t;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba, std::string name) {
  auto t = std::make_shared<Texture>();
  t->width_ = width;
  t->height_ = height;
  t->name_ = std::move(name);
  if (rgba.size() != static_cast<size_t>(width) * height * 4) rgba.assign(static_cast<size_t>(width) * height * 4, 255);
  t->pixels_ = std::move(rgba);
  t->decoded_ = true;
  return t;
}

const std::vector<uint8_t>& Texture::Pixels() const {
  if (decoded_ || !fromFile_) return pixels_;
  decoded_ = true;
  int w = 0, h = 0, comp = 0;
  std::string why;
  stbi_uc* data = LoadPicture(name_, &w, &h, &comp, why);
  if (!data || w != width_ || h != height_) {
    log::Error("texture {}: could not decode ({})", name_, data ? "size changed" : why);
    if (data) stbi_image_free(data);
    pixels_.clear();
    return pixels_;
  }
  // Files are stored top row first; keep v = 0 at the image's bottom.
  const size_t row = static_cast<size_t>(w) * 4;
  pixels_.resize(row * h);
  for (int y = 0; y < h; ++y) std::memcpy(&pixels_[row * (h - 1 - y)], data + row * y, row);
  stbi_image_free(data);
  return pixels_;
}

void Texture::DropPixels() const {
  if (!fromFile_) return;
  pixels_.clear();
  pixels_.shrink_to_fit();
  decoded_ = false;
}

}  // namespace eng
