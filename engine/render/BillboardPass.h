#pragma once
// Private to engine/render: sprites and particles as camera-facing (or object-facing) quads,
// after the transparent meshes. Rules: farthest first, blended, depth tested without writing
// depth; quads sharing a texture and blend are drawn in one call from a streamed vertex buffer
// (at most kMaxBillboards a call); the lists they are gathered in keep their storage between
// frames, so a frame allocates nothing per object.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Shaders.h"

namespace eng {
class Camera;
class Scene;
class ParticleEffect;
class SpriteRenderer;
struct FrameStats;
}  // namespace eng

namespace eng::render_detail {

class BillboardPass {
 public:
  static constexpr int kMaxBillboards = 8192;

  bool Init();
  void Shutdown();
  void Draw(const Scene& scene, const Camera& camera, const glm::mat4& viewProj, FrameStats& stats);
  /// Draws a sprite and a particle quad in each blend, with nothing visible.
  void WarmUp();

 private:
  struct Vertex {
    glm::vec3 position;
    glm::vec2 uv;
    uint8_t color[4];
  };
  struct Item {
    float distance2;
    const SpriteRenderer* sprite;
    const ParticleEffect* effect;
  };

  /// Binds the program, its vertex array and the blended, depth-tested state.
  void Bind(const glm::mat4& viewProj);
  void Quad(const glm::vec3& centre, const glm::vec3& right, const glm::vec3& up, const glm::vec4& color);
  void Flush(uint32_t texture, bool additive, FrameStats& stats);

  BillboardProgram program_;
  uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
  uint32_t whiteTex_ = 0, dotTex_ = 0;  // an untextured sprite; a particle without a texture
  std::vector<Vertex> verts_;
  std::vector<Item> items_;
};

}  // namespace eng::render_detail
