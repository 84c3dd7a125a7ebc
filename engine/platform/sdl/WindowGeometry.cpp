// The window's geometry: its drawable size, the letterboxed viewport of the render size in it,
// and window points mapped to render pixels.
#include <algorithm>

#include <SDL.h>

#include "engine/platform/Application.h"
#include "engine/platform/sdl/WindowImpl.h"

namespace eng {

PixelRect Letterbox(int outerWidth, int outerHeight, int targetWidth, int targetHeight) {
  if (outerWidth <= 0 || outerHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return {};
  // Compare aspects in integers so an exact fit stays exact (no 1-pixel bars from rounding).
  const long long lhs = static_cast<long long>(outerWidth) * targetHeight;
  const long long rhs = static_cast<long long>(targetWidth) * outerHeight;
  PixelRect r;
  if (lhs > rhs) {  // outer is wider: bars left and right
    r.height = outerHeight;
    r.width = static_cast<int>(rhs / targetHeight);
  } else {  // outer is taller (or equal): bars top and bottom
    r.width = outerWidth;
    r.height = static_cast<int>(static_cast<long long>(targetHeight) * outerWidth / targetWidth);
  }
  r.x = (outerWidth - r.width) / 2;
  r.y = (outerHeight - r.height) / 2;
  return r;
}

glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {w, h};
}

PixelRect Window::Viewport() const {
  const glm::ivec2 d = DrawableSize();
  return Letterbox(d.x, d.y, Screen::RenderWidth(), Screen::RenderHeight());
}

glm::vec2 Window::WindowToRender(glm::vec2 p) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(impl_->window, &ww, &wh);
  const glm::ivec2 d = DrawableSize();
  if (ww <= 0 || wh <= 0) return {0.0f, 0.0f};
  // Window points to drawable pixels (high-density displays have more pixels than points),
  // then flip to a bottom-left origin and undo the letterbox.
  const float px = p.x * static_cast<float>(d.x) / static_cast<float>(ww);
  const float py = static_cast<float>(d.y) - p.y * static_cast<float>(d.y) / static_cast<float>(wh);
  const PixelRect v = Viewport();
  if (v.width <= 0 || v.height <= 0) return {0.0f, 0.0f};
  const float rw = static_cast<float>(Screen::RenderWidth());
  const float rh = static_cast<float>(Screen::RenderHeight());
  const float x = (px - static_cast<float>(v.x)) * rw / static_cast<float>(v.width);
  const float y = (py - static_cast<float>(v.y)) * rh / static_cast<float>(v.height);
  return {std::clamp(x, 0.0f, rw), std::clamp(y, 0.0f, rh)};
}

}  // namespace eng
