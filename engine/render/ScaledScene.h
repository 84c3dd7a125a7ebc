#pragma once
// Private to engine/render: the 3D scene drawn at a share of the frame's size into a target of
// its own, then stretched over the frame (bilinear) before the UI is drawn on it at full size.
// Needs the GL context current.
#include <cstdint>

#include "engine/render/ColorDepthTarget.h"

namespace eng::render_detail {

class ScaledScene {
 public:
  bool Init();
  void Shutdown();
  /// Draws once, in whatever pixel the scissor allows, to compile the state on the logo frame
  /// (after a Bind: the state includes the scene target's texture).
  void WarmUp();
  /// The scene target's size for a frame of width x height at the scale (at least 1 x 1).
  static int Scaled(int size, float scale);
  /// Binds the scene target, made or remade at width x height, with that viewport; false
  /// (logged) when it is incomplete.
  bool Bind(int width, int height);
  /// Stretches the scene target over the bound framebuffer's viewport; leaves depth test,
  /// depth writes and blending off.
  void Stretch();
  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Frees the target (while frames are drawn at full scale).
  void Free();

 private:
  uint32_t program_ = 0, vao_ = 0;
  ColorDepthTarget target_;
  int width_ = 0, height_ = 0;
};

}  // namespace eng::render_detail
