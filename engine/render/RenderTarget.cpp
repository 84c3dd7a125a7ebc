#include "engine/render/RenderTarget.h"

#include <GLES3/gl3.h>

#include <cstring>

#include "engine/platform/Log.h"

namespace eng::render_detail {

bool RenderTarget::Init(int width, int height) {
  width_ = width;
  height_ = height;
  inited_ = true;
  defaultHasDepth_ = DefaultFramebufferHasDepth();
  // A fresh context's viewport is its surface's size: when that is the render size, the first
  // frame can go straight in already (its shaders are then compiled once, for that framebuffer).
  // Present corrects the guess from the next frame on.
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  directSize_ = defaultHasDepth_ && vp[0] == 0 && vp[1] == 0 ? glm::ivec2(vp[2], vp[3]) : glm::ivec2(0);
  // The off-screen target is made only once a frame needs it: a window that the picture fills
  // one to one never does, and its colour and depth would hold 7.4 MB at 720x1280.
  return directSize_ == glm::ivec2(width, height) || Make(width, height);
}

bool RenderTarget::Resize(int width, int height) {
  if (!target_.fbo) {
    width_ = width;
    height_ = height;
    return true;
  }
  return Make(width, height);
}

void RenderTarget::Shutdown() {
  if (lastFrame_) glDeleteSync(static_cast<GLsync>(lastFrame_));
  lastFrame_ = nullptr;
  Free();
  directSize_ = glm::ivec2(0);
  inited_ = false;
}

bool RenderTarget::Make(int w, int h) {
  Free();
  width_ = w;
  height_ = h;
  const bool complete = target_.Make(w, h, "render target");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) return false;
  drawFbo_ = target_.fbo;
  return true;
}

void RenderTarget::Free() {
  target_.Free();
  drawFbo_ = 0;
}

bool RenderTarget::DefaultFramebufferHasDepth() {
  // Single-sampled, with a depth buffer of at least 24 bits: it can take the scene itself.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint type = GL_NONE, bits = 0, samples = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type != GL_NONE)
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
  glGetIntegerv(GL_SAMPLES, &samples);
  while (glGetError() != GL_NO_ERROR) {
  }
  return type != GL_NONE && bits >= 24 && samples == 0;
}

bool RenderTarget::BeginFrame() {
  const bool direct = directSize_ == glm::ivec2(width_, height_);
  if (direct && target_.fbo) Free();  // the window fits the picture again
  if (!direct && !target_.fbo && !Make(width_, height_)) return false;
  drawFbo_ = direct ? 0 : target_.fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glViewport(0, 0, width_, height_);
  return true;
}

void RenderTarget::Bind2D() const {
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glViewport(0, 0, width_, height_);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(0);
  glBindVertexArray(0);
}

bool RenderTarget::ReadPixels(std::vector<uint8_t>& rgba) const {
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> raw(row * height_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL reads bottom row first; files and tests want the top row first.
  rgba.resize(raw.size());
  for (int y = 0; y < height_; ++y) std::memcpy(&rgba[row * y], &raw[row * (height_ - 1 - y)], row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

void RenderTarget::Present(glm::ivec2 drawableSize, glm::ivec4 viewport) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableSize.x, drawableSize.y);
  glDisable(GL_SCISSOR_TEST);
  if (drawFbo_ != 0) {
    const bool bars = viewport.x > 0 || viewport.y > 0 || viewport.z < drawableSize.x || viewport.w < drawableSize.y;
    if (bars) {
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // A blit is the cheapest copy on a software rasteriser; linear only when it scales.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo);
    const bool same = viewport.z == width_ && viewport.w == height_;
    glBlitFramebuffer(0, 0, width_, height_, viewport.x, viewport.y, viewport.x + viewport.z, viewport.y + viewport.w,
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }
  // From the next frame on, draw straight into the default framebuffer while the picture
  // fills it one to one.
  const bool fills = defaultHasDepth_ && viewport == glm::ivec4(0, 0, width_, height_) &&
                     drawableSize == glm::ivec2(width_, height_);
  const glm::ivec2 direct = fills ? drawableSize : glm::ivec2(0);
  if (direct != directSize_ || !presentedOnce_) {
    if (fills) log::Info("renderer: frames are drawn straight into the {}x{} window", width_, height_);
    else
      log::Info("renderer: frames are copied into the window ({}x{} into {}x{} of {}x{}{})", width_, height_, viewport.z,
                viewport.w, drawableSize.x, drawableSize.y, defaultHasDepth_ ? "" : ", which has no depth buffer");
  }
  presentedOnce_ = true;
  directSize_ = direct;
#ifndef __EMSCRIPTEN__  // a browser keeps its own frames in flight, and WebGL cannot wait on a fence
  // One frame in flight: wait for the one before this (a second at most, for a stuck driver).
  if (lastFrame_) {
    glClientWaitSync(static_cast<GLsync>(lastFrame_), GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000ull);
    glDeleteSync(static_cast<GLsync>(lastFrame_));
  }
  lastFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
}

}  // namespace eng::render_detail
