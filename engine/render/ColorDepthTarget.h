#pragma once
// Private to engine/render: a framebuffer with an RGBA8 colour texture (linear, clamped) and a
// 24-bit depth buffer, the shape of every off-screen target the renderer draws into.
// Needs the GL context current.
#include <cstdint>

namespace eng::render_detail {

struct ColorDepthTarget {
  uint32_t fbo = 0, color = 0, depth = 0;

  /// Makes a width x height target (after freeing any old one) and leaves it bound; true when
  /// it is complete, else logged with the target's name and left made, for Free to take.
  bool Make(int width, int height, const char* name);
  void Free();
};

}  // namespace eng::render_detail
