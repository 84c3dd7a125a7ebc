#pragma once
// Private to engine/render: the global sky, a vertical gradient of the view direction drawn
// after the opaque surfaces at the far plane with the depth test on, so only the pixels that
// nothing covers pay for it. Rules: rows wholly below the horizon are flat _Color1, painted by
// the frame's clear when it can store exactly the shader's bytes, else by a cheaper program
// over the same triangle (so the same pixels); the sky's properties are read as the material's
// typed fields.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/render/Shaders.h"

namespace eng {
class Camera;
struct FrameStats;
}  // namespace eng

namespace eng::render_detail {

/// How one frame's sky is drawn: its rays, colours, and the rows it is flat in.
struct SkyPlan {
  glm::vec3 rx{0.0f}, ry{0.0f}, rz{0.0f};
  glm::vec4 c1{0.0f}, c2{0.0f};
  float exponent = 1.0f, intensity = 1.0f;
  glm::ivec2 flat{0, 0};     // rows (bottom-up) wholly below the horizon, [first, end)
  bool flatByClear = false;  // the flat colour comes from the clear, exactly
  glm::vec4 clearColor{0.0f};
};

class SkyPass {
 public:
  bool Init();
  void Shutdown();
  /// The plan for a picture of the given aspect and rows through the camera, from Sky's material.
  static SkyPlan Plan(const Camera& camera, float aspect, int rows);
  /// Draws the sky over a width x rows picture (the frame's framebuffer bound, cleared).
  void Draw(const SkyPlan& plan, int width, int rows, FrameStats& stats);
  /// Draws both programs once into the scissored pixel the warm-up allows.
  void WarmUp();

 private:
  void Bind() const;

  SkyProgram gradient_;
  FlatSkyProgram flat_;
  uint32_t emptyVao_ = 0;  // the full-screen triangle needs no attributes
};

}  // namespace eng::render_detail
