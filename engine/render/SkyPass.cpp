#include "engine/render/SkyPass.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sky.h"

namespace eng::render_detail {
namespace {

/// The rows (bottom-up, [first, end)) in which every view ray points below the horizon, so
/// the gradient is flat _Color1 there: a contiguous run at the bottom or the top of the
/// picture, or none. dir.y = a + b x + c y over the screen (x, y in -1..1).
glm::ivec2 RowsBelowHorizon(double a, double b, double c, int rows) {
  // A margin far above the rounding of the interpolated ray, so no pixel is put on the wrong
  // side.
  const double margin = 1e-4 * (std::abs(a) + std::abs(b) + std::abs(c)) + 1e-7;
  int first = rows, end = 0;
  for (int j = 0; j < rows; ++j) {
    const double y = (2.0 * j + 1.0) / rows - 1.0;
    if (a + std::abs(b) + c * y < -margin) {
      first = std::min(first, j);
      end = j + 1;
    }
  }
  return first < end ? glm::ivec2(first, end) : glm::ivec2(0, 0);
}

/// The 8-bit value the rasteriser stores for a shader's output f (its own rounding), or -1
/// when f * 255 is too near a rounding tie to be sure.
int StoredByte(float f) {
  f = std::clamp(f, 0.0f, 1.0f);
  const float scaled = f * 255.0f;
  if (std::abs(scaled - std::floor(scaled) - 0.5f) < 0.01f) return -1;
  return static_cast<int>(std::lround(scaled));
}

}  // namespace

bool SkyPass::Init() {
  if (!gradient_.Init() || !flat_.Init()) return false;
  glGenVertexArrays(1, &emptyVao_);
  return true;
}

void SkyPass::Shutdown() {
  gradient_.Shutdown();
  flat_.Shutdown();
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  emptyVao_ = 0;
}

SkyPlan SkyPass::Plan(const Camera& cam, float aspect, int rows) {
  SkyPlan p;
  const Material::DrawnProperties& sky = Sky::GetMaterial().Drawn();
  const Object& o = cam.GetObject();
  const float ty = cam.orthographic ? 0.0f : std::tan(glm::radians(cam.fieldOfView) * 0.5f);
  p.rx = o.Right() * (ty * aspect);
  p.ry = o.Up() * ty;
  p.rz = o.Forward();
  p.c1 = sky.color1;
  p.c2 = sky.color2.value_or(sky.color1);
  p.exponent = std::max(sky.exponent, 0.001f);
  p.intensity = sky.intensity;
  // pow(0, e) is 0 only to within rounding for a tiny e; keep those skies whole.
  if (p.exponent >= 0.5f) p.flat = RowsBelowHorizon(p.rz.y, p.rx.y, p.ry.y, rows);
  if (p.flat.y > p.flat.x) {
    // The flat colour as the shader makes it (one multiply), then as the stored bytes; a
    // clear to exactly those bytes costs next to nothing.
    p.flatByClear = true;
    for (int i = 0; i < 3; ++i) {
      const int b = StoredByte(p.c1[i] * p.intensity);
      p.flatByClear = p.flatByClear && b >= 0;
      p.clearColor[i] = static_cast<float>(b) / 255.0f;
    }
    p.clearColor.a = 1.0f;
  }
  return p;
}

void SkyPass::Bind() const {
  // At the far plane behind what is drawn, writing no depth, over the whole picture.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao_);
}

void SkyPass::WarmUp() {
  Bind();
  for (const uint32_t program : {flat_.id, gradient_.id}) {
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
}

void SkyPass::Draw(const SkyPlan& p, int width, int rows, FrameStats& stats) {
  Bind();
  glm::ivec2 gradient{0, rows};
  if (p.flat.y > p.flat.x) {
    glEnable(GL_SCISSOR_TEST);
    if (!p.flatByClear) {
      glUseProgram(flat_.id);
      glUniform3f(flat_.color1, p.c1.r, p.c1.g, p.c1.b);
      glUniform1f(flat_.intensity, p.intensity);
      glScissor(0, p.flat.x, width, p.flat.y - p.flat.x);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.drawCalls;
    }
    gradient = p.flat.x == 0 ? glm::ivec2(p.flat.y, rows) : glm::ivec2(0, p.flat.x);
    glScissor(0, gradient.x, width, gradient.y - gradient.x);
  }
  if (gradient.y > gradient.x) {
    glUseProgram(gradient_.id);
    glUniform3f(gradient_.rayX, p.rx.x, p.rx.y, p.rx.z);
    glUniform3f(gradient_.rayY, p.ry.x, p.ry.y, p.ry.z);
    glUniform3f(gradient_.rayZ, p.rz.x, p.rz.y, p.rz.z);
    glUniform3f(gradient_.color1, p.c1.r, p.c1.g, p.c1.b);
    glUniform3f(gradient_.color2, p.c2.r, p.c2.g, p.c2.b);
    glUniform1f(gradient_.exponent, p.exponent);
    glUniform1f(gradient_.intensity, p.intensity);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace eng::render_detail
