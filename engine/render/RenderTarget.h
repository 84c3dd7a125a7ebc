#pragma once
// Private to engine/render: where a frame is drawn, read back and shown. Rules: a frame is
// drawn into the off-screen target of the render resolution, or straight into the window's
// default framebuffer when that has a depth buffer of its own and the last Present filled it
// one to one: that saves a copy a frame. The off-screen target exists only while frames are
// drawn into it. Read-back reads the last frame wherever it was drawn. One frame in flight at most.
// Needs the GL context current.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/ColorDepthTarget.h"

namespace eng::render_detail {

class RenderTarget {
 public:
  /// Checks the default framebuffer and makes the width x height target unless the first frame
  /// can go straight into the default one; false (logged) when the target is incomplete.
  bool Init(int width, int height);
  /// A new size; false (logged) when the target is incomplete.
  bool Resize(int width, int height);
  void Shutdown();
  /// Init has run (and Shutdown not since).
  bool Made() const { return inited_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  /// Picks this frame's framebuffer (making or freeing the off-screen target as the last
  /// Present found) and binds it with the whole picture as viewport; false (logged) when the
  /// target it needs is incomplete.
  bool BeginFrame();
  /// Binds the frame's framebuffer for 2D drawing: depth test, depth writes and culling off,
  /// blending on (source alpha, one minus source alpha), no program or vertex array bound.
  void Bind2D() const;
  /// The last frame's pixels, RGBA8, top row first, alpha forced opaque.
  bool ReadPixels(std::vector<uint8_t>& rgba) const;
  /// Shows the frame in the default framebuffer inside viewport (bottom-left origin), black
  /// bars around it; nothing to copy for a frame drawn straight into it. Then waits until the
  /// frame before it is drawn: at most one frame is in flight, so a run that is not paced by a
  /// display (off-screen) keeps no queue of frames and their memory.
  void Present(glm::ivec2 drawableSize, glm::ivec4 viewport);

 private:
  bool Make(int width, int height);
  void Free();
  static bool DefaultFramebufferHasDepth();

  int width_ = 0, height_ = 0;
  ColorDepthTarget target_;  // made only while frames are drawn into it
  uint32_t drawFbo_ = 0;     // this frame's framebuffer: target_.fbo, or 0 (the default one)
  bool inited_ = false;
  bool defaultHasDepth_ = false;
  glm::ivec2 directSize_{0};  // drawable size the last Present filled one to one, else 0 x 0
  bool presentedOnce_ = false;
  void* lastFrame_ = nullptr;  // the fence after the last presented frame (a GLsync)
};

}  // namespace eng::render_detail
