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
#include "engine/render/Silhouette.h"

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
  /// viewport: the picture's size in pixels.
  void DrawOpaque(const Scene& scene, const Camera& camera, const glm::mat4& viewProj, glm::vec2 viewport,
                  FrameStats& stats);
  /// The outlines of the opaque meshes just drawn, smoothed by fins (see Silhouette.h): after
  /// the sky, so they blend over it; they write no depth.
  void DrawOutlines(const Camera& camera, const glm::mat4& viewProj, FrameStats& stats);
  void DrawTransparent(const glm::mat4& viewProj, FrameStats& stats);
  /// Draws each variant the frames use once, in the states they use it in, with nothing
  /// visible (see Renderer's warm-up and WarmedMeshVariant).
  void WarmUp();

 private:
  struct Item {
    MeshRenderer* renderer;
    const Material* material;
    float distance2;
  };
  static float NearestDistance2(MeshRenderer& renderer, const glm::vec3& cameraPos);
  struct FinRange {
    const Item* item;
    size_t first, count;
  };
  /// The material's variant (with extraVariant's bits) bound with its uniforms; nullptr when it does not link.
  const MeshProgram* BindMaterial(MeshRenderer& renderer, const Material& material, const glm::mat4& viewProj,
                                  int extraVariant);
  /// opaque: a mipmapped texture's triangles that read only its first level are drawn with
  /// plain bilinear filtering (see FirstLevel.h), the rest as they are.
  void DrawMesh(MeshRenderer& renderer, const Material& material, const glm::mat4& viewProj, FrameStats& stats,
                bool opaque = false);

  MeshPrograms programs_;
  uint32_t warmVao_ = 0, warmTex_ = 0, finVao_ = 0, finVbo_ = 0;
  uint32_t firstLevelIbo_ = 0;
  uint32_t bilinear_[2] = {0, 0};  // sampler objects: plain bilinear, clamped / repeating
  glm::vec2 viewport_{1.0f};
  std::vector<uint32_t> split_, splitRest_;
  std::vector<glm::vec4> splitScratch_;
  std::vector<Item> opaque_, transparent_;
  std::vector<FinVertex> fins_;
  std::vector<FinRange> finRanges_;
  std::vector<uint8_t> facing_;
};

}  // namespace eng::render_detail
