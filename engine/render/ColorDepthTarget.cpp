/*
 * Builds an off-screen framebuffer from a colour texture and a depth renderbuffer, checks it, and
 * deletes all three objects again. The three ids are its only state, and 0 means that nothing is
 * held.
 */
#include "engine/render/ColorDepthTarget.h"

#include <GLES3/gl3.h>

#include "engine/platform/Log.h"

namespace eng::render_detail {

bool ColorDepthTarget::Make(int width, int height, const char* name) {
  Free();
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  // Null pixels reserve the storage without filling it, so the contents are undefined until
  // something is cleared or drawn.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Only level 0 exists, and GL's default minifying filter reads mipmaps, which would leave the
  // texture incomplete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  log::Error("renderer: the {}x{} {} is incomplete (status 0x{:x})", width, height, name, status);
  return false;
}

void ColorDepthTarget::Free() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (color) glDeleteTextures(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
  // With the ids at 0 a repeated call deletes nothing.
  fbo = color = depth = 0;
}

}  // namespace eng::render_detail
