/*
 * Writes screen quads into depth alone, at the nearest possible value, so what is drawn later with
 * a normal depth test fails under them. Init must succeed before Draw or WarmUp. Draw turns the
 * corners into triangles, lets Bind set the state, uploads and draws, then restores the colour
 * mask and depth function.
 */
#include "engine/render/OccluderPass.h"

#include <GLES3/gl3.h>

#include <string>

#include "engine/platform/Log.h"
#include "engine/render/GlProgram.h"

namespace eng::render_detail {
namespace {

const char* kOccluderVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
void main() { gl_Position = vec4(aPos, -1.0, 1.0); }
)";

const char* kOccluderFs = R"(#version 300 es
precision mediump float;
out vec4 oColor;
void main() { oColor = vec4(0.0); }
)";

}  // namespace

bool OccluderPass::Init() {
  std::string error;
  program_ = BuildGlProgram(kOccluderVs, kOccluderFs, "occluder", error);
  if (!program_) {
    log::Error("renderer: {}", error);
    return false;
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  glBindVertexArray(0);
  return true;
}

void OccluderPass::Shutdown() {
  if (program_) glDeleteProgram(program_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  program_ = vao_ = vbo_ = 0;
  triangles_.clear();
}

void OccluderPass::Bind() {
  glUseProgram(program_);
  // The test has to be on although every pixel should pass: GL writes no depth while it is
  // disabled. GL_ALWAYS then makes the result independent of what depth held before.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glBindVertexArray(vao_);
  // A vertex array does not record this binding, and the glBufferData in Draw fills whichever
  // buffer is bound here.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
}

void OccluderPass::WarmUp() {
  Draw({glm::vec2(-1.0f, -1.0f), glm::vec2(1.0f, -1.0f), glm::vec2(1.0f, 1.0f), glm::vec2(-1.0f, 1.0f)});
  // The scissored pixel's depth is the near plane now: the frame clears it again.
}

void OccluderPass::Draw(const std::vector<glm::vec2>& quads) {
  if (quads.size() < 4) return;
  triangles_.clear();
  // Corners 0 1 2 3 become triangles 0 1 2 and 0 2 3, so 4 corners give 6 vertices. One to three
  // corners left over at the end are ignored.
  for (size_t q = 0; q + 3 < quads.size(); q += 4)
    triangles_.insert(triangles_.end(), {quads[q], quads[q + 1], quads[q + 2], quads[q], quads[q + 2], quads[q + 3]});
  Bind();
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles_.size() * sizeof(glm::vec2)), triangles_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles_.size()));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glBindVertexArray(0);
}

}  // namespace eng::render_detail
