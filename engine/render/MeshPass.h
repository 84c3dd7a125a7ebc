#pragma once
// Private to engine/render: the scene's meshes. Rules: opaque surfaces first, nearest first (by
// the nearest point of their world box, so hidden pixels fail the depth test before they are
// shaded), depth tested and written, back faces culled; transparent ones are kept and drawn
// after the sky, farthest first, blended, without writing depth. A material's variant follows
// what it needs (a texture, a highlight), read from typed fields. The lists of surfaces keep
// their storage between frames.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Shaders.h"

namespace eng {
class Camera;
class Material;
class MeshRenderer;
class Scene;
struct FrameStats;
}  // namespace eng

namespace eng::render_detail {

class MeshPass {
 public:
  /// Links the plain variant (the others on first use).
  bool Init();
  void Shutdown();
  bool Ready() const { return programs_.AnyLinked(); }
  void DrawOpaque(const Scene& scene, const Camera& camera, const glm::mat4& viewProj, FrameStats& stats);
  void DrawTransparent(const glm::mat4& viewProj, FrameStats& stats);
  /// Draws every variant once, opaque and blended, with nothing visible (see Renderer's warm-up).
  void WarmUp();

 private:
  struct Item {
    MeshRenderer* renderer;
    const Material* material;
    float distance2;
  };
  static float NearestDistance2(MeshRenderer& renderer, const glm::vec3& cameraPos);
  void DrawMesh(MeshRenderer& renderer, const Material& material, const glm::mat4& viewProj, FrameStats& stats);

  MeshPrograms programs_;
  uint32_t warmVao_ = 0, warmTex_ = 0;
  std::vector<Item> opaque_, transparent_;
};

}  // namespace eng::render_detail
