/*
 * Owns an offscreen scene target and draws it over the frame as one textured triangle. Init comes
 * first, since both drawing methods use its program and vertex array. Each frame Bind makes the
 * target current, the scene is drawn, the caller binds the destination framebuffer and viewport,
 * and Stretch samples the target's colour into it.
 */
#include "engine/render/ScaledScene.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/platform/Log.h"
#include "engine/render/GlProgram.h"

namespace eng::render_detail {
namespace {

// One triangle over the whole viewport, made from the vertex number: no buffer to fill.
const char* kStretchVs = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Alpha is written as 1, so whatever alpha the scene left in its target never reaches the frame.
const char* kStretchFs = R"(#version 300 es
precision mediump float;
uniform sampler2D uScene;
in vec2 vUv;
out vec4 oColor;
void main() { oColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

}  // namespace

bool ScaledScene::Init() {
  std::string error;
  program_ = BuildGlProgram(kStretchVs, kStretchFs, "scaled scene", error);
  if (!program_) {
    log::Error("renderer: {}", error);
    return false;
  }
  glUseProgram(program_);
  // Matches the GL_TEXTURE0 that WarmUp and Stretch bind to. The program keeps the value, so
  // setting it once is enough.
  glUniform1i(glGetUniformLocation(program_, "uScene"), 0);
  glUseProgram(0);
  glGenVertexArrays(1, &vao_);
  return true;
}

void ScaledScene::Shutdown() {
  Free();
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  program_ = vao_ = 0;
}

int ScaledScene::Scaled(int size, float scale) {
  // Rounds to nearest: 1080 at 0.75 gives 810. A size of 1 at 0.25 rounds to 0 and is lifted to 1.
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(size) * scale)));
}

void ScaledScene::WarmUp() {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, target_.color);
  glBindSampler(0, 0);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);
}

bool ScaledScene::Bind(int width, int height) {
  if (!target_.fbo || width != width_ || height != height_) {
    Free();
    width_ = width;
    height_ = height;
    if (!target_.Make(width, height, "scene target")) {
      // Also zeroes the size, so the next Bind sees a mismatch and tries again.
      Free();
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
  glViewport(0, 0, width_, height_);
  return true;
}

void ScaledScene::Stretch() {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, target_.color);
  // A sampler object left on unit 0 would override the texture's own filtering.
  glBindSampler(0, 0);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);
}

void ScaledScene::Free() {
  target_.Free();
  width_ = height_ = 0;
}

}  // namespace eng::render_detail
