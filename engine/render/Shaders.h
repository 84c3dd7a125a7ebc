#pragma once
// Private to engine/render: the renderer's shader sources and linked programs.
// Rules: every program of the 3D renderer is linked here and nowhere else; one that does not
// link logs a line naming it and stays 0. The mesh program comes in variants (TEXTURED,
// SPECULAR, and EDGE for the outline fins of Silhouette.h) so that a pixel does no work its
// material does not need; variants are linked on first use, the plain one at Init so that a
// broken shader shows at start-up. Uniform
// locations are looked up once, at link time. Needs the renderer's GL context current.
#include <cstdint>

#include <glm/glm.hpp>

namespace eng::render_detail {

/// Mesh program variant bits.
constexpr int kTextured = 1, kSpecular = 2, kEdge = 4, kMeshVariants = 8;

/// The variant a surface is drawn with (its outline fins add kEdge); specular is the
/// highlight it gets (0 for an unlit material).
constexpr int MeshVariant(bool textured, float specular) {
  return (textured ? kTextured : 0) | (specular > 0.0f ? kSpecular : 0);
}

/// Whether the logo frame's warm-up draws a variant, blended or not: each linked program holds
/// about a megabyte in the software rasteriser, each state it is drawn in more compiled code,
/// so only those the game's frames use. Fins are always blended; no material of the game is glossy without a texture
/// (a test reads them all), and such a material would link its variant on first use.
constexpr bool WarmedMeshVariant(int variant, bool blended) {
  if ((variant & kSpecular) && !(variant & kTextured)) return false;
  return blended || !(variant & kEdge);
}

struct MeshProgram {
  uint32_t id = 0;
  bool failed = false;  // tried and did not link: not tried again
  int32_t mvp = -1, model = -1, normalMat = -1, texST = -1, tex = -1, color = -1, lit = -1, lightDir = -1,
          lightColor = -1, ambient = -1, cameraPos = -1, specular = -1, opaque = -1, halfViewport = -1;
};

/// The mesh program's variants and the frame's light and camera they share.
class MeshPrograms {
 public:
  /// Links the plain variant; false when it does not link.
  bool Init();
  void Shutdown();
  /// The frame's light, camera and picture size in pixels, given to every linked variant now
  /// and to any linked later.
  void BeginFrame(const glm::vec3& lightDir, const glm::vec3& lightColor, const glm::vec3& ambient,
                  const glm::vec3& cameraPos, const glm::vec2& viewport);
  /// The variant, bound (linked on first use); nullptr when it does not link (logged once).
  const MeshProgram* Use(int variant);
  /// Another program was bound in between: the next Use binds again.
  void Forget() { bound_ = 0; }
  bool AnyLinked() const;

 private:
  bool Link(int variant);
  void SetFrameUniforms(const MeshProgram& p);

  MeshProgram programs_[kMeshVariants];
  uint32_t bound_ = 0;
  glm::vec3 lightDir_{0.0f, -1.0f, 0.0f}, lightColor_{0.0f}, ambient_{1.0f}, cameraPos_{0.0f};
  glm::vec2 halfViewport_{1.0f};
};

/// The sky's gradient over a full-screen triangle at the far plane.
struct SkyProgram {
  uint32_t id = 0;
  int32_t rayX = -1, rayY = -1, rayZ = -1, color1 = -1, color2 = -1, exponent = -1, intensity = -1;
  bool Init();
  void Shutdown();
};

/// The sky where every view ray points below the horizon: flat _Color1.
struct FlatSkyProgram {
  uint32_t id = 0;
  int32_t color1 = -1, intensity = -1;
  bool Init();
  void Shutdown();
};

/// Camera-facing quads with a vertex colour and a texture (sprites, particles).
struct BillboardProgram {
  uint32_t id = 0;
  int32_t viewProj = -1, tex = -1;
  bool Init();
  void Shutdown();
};

}  // namespace eng::render_detail
