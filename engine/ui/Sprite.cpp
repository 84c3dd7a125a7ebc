// Sprites decoded with stb_image (libstb ships the compiled decoder).
#include "engine/ui/Sprite.h"

#include <stb_image.h>

#include <atomic>
#include <mutex>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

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


std::atomic<bool> keepDecoded{false};
// The sprites whose load kept its pixels, until DropKeptPixels. Loads run on the scene worker.
std::mutex keptMutex;
std::vector<std::weak_ptr<const Sprite>> kept;

}  // namespace

std::shared_ptr<Sprite> Sprite::Load(const std::string& fullPath, std::string& error) {
  // Decoded whole so a damaged file is refused at load, not drawn as a blank box later; a run
  // that draws keeps the pixels for the first draw, a headless run decodes them never again.
  int w = 0, h = 0, channels = 0;
  std::string why;
  stbi_uc* data = LoadPicture(fullPath, &w, &h, &channels, why);
  if (!data) {
    error = "cannot decode the image: " + why;
    return nullptr;
  }
  if (w <= 0 || h <= 0) {
    stbi_image_free(data);
    error = "cannot decode the image: it has no pixels";
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->width_ = w;
  s->height_ = h;
  s->path_ = fullPath;
  if (keepDecoded.load(std::memory_order_relaxed)) {
    s->pixels_.assign(data, data + static_cast<size_t>(w) * h * 4);
    s->decoded_ = true;
    std::lock_guard lock(keptMutex);
    kept.push_back(s);
  }
  stbi_image_free(data);
  return s;
}

void Sprite::KeepDecodedAtLoad(bool keep) { keepDecoded.store(keep, std::memory_order_relaxed); }

void Sprite::DropKeptPixels() {
  std::vector<std::weak_ptr<const Sprite>> sprites;
  {
    std::lock_guard lock(keptMutex);
    sprites.swap(kept);
  }
  for (const auto& weak : sprites)
    if (const auto sprite = weak.lock()) sprite->DropPixels();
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
  std::string why;
  unsigned char* data = LoadPicture(path_, &w, &h, &channels, why);
  if (!data || w != width_ || h != height_) {
    log::Error("sprite {}: could not decode ({})", path_, data ? "size changed" : why);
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
