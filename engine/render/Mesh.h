#pragma once
// Meshes built in code. Every shape is unit-sized and centred on its object; the transform's
// scale gives the real size (a road cylinder of radius 30 is scaled (8, 60, 60)).
//
//   Box       1 x 1 x 1 cube, each face UV 0..1
//   Cylinder  axis along X, radius 0.5, length 1; u runs across (x = -0.5 -> 0, +0.5 -> 1),
//             v runs once around the side (angle 0 at the top, +y, turning towards +z), so a
//             road texture tiled along v scrolls around the cylinder with the material offset
//   Tube      an open ring band along X: outer radius 0.5, inner radius innerRadius * 0.5,
//             length 1 (kerbs and rims at a road's edges); same UVs as the cylinder's side
//   Sphere    radius 0.5, u around the Y axis, v from the bottom (0) to the top (1)
//   Quad      1 x 1 in the XY plane facing -z (towards a camera that looks along +z)
//   Plane     1 x 1 in the XZ plane facing +y, subdivided
//
// The mesh data is plain CPU data; the renderer uploads it at the first draw.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace eng {
namespace render_detail {
struct MeshEdges;
}

enum class MeshShape { Box, Cylinder, Tube, Sphere, Quad, Plane };

struct MeshVertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
};

/// Parameters of a built-in shape; 0 picks the shape's default.
struct MeshParams {
  int segments = 0;           ///< around the axis (cylinder, tube, sphere: 48, 48, 24) or per side (plane: 1)
  int rings = 0;              ///< sphere rings, pole to pole (16)
  float innerRadius = 0.8f;   ///< tube: inner radius as a share of the outer one (0..1)
  bool caps = true;           ///< cylinder: close the two ends
  bool operator==(const MeshParams&) const = default;
};

class Mesh {
 public:
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  ///< triangles, counter-clockwise seen from the front
  glm::vec3 boundsMin{0.0f};
  glm::vec3 boundsMax{0.0f};

  /// A built-in shape, built once per (shape, parameters) and shared.
  static std::shared_ptr<const Mesh> Builtin(MeshShape shape, const MeshParams& params = {});
  /// Builds a shape (uncached).
  static Mesh Build(MeshShape shape, const MeshParams& params = {});

  /// Recomputes the bounds and makes every triangle face along its vertex normals.
  void Finish();

  // --- GPU side, owned by the renderer (0 until the first draw) ---
  mutable uint32_t gpuVao = 0;
  mutable uint32_t gpuVbo = 0;
  mutable uint32_t gpuIbo = 0;
  mutable uint64_t gpuGeneration = 0;  ///< the GL context the ids belong to
  mutable std::shared_ptr<const render_detail::MeshEdges> edges;  ///< for outline smoothing, made on first draw
};

}  // namespace eng
