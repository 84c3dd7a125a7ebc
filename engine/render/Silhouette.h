#pragma once
// Private to engine/render: the outline edges of a mesh as seen from a point, for smoothing
// its outline. Rules: an edge is an outline edge when one of the two faces that share it faces
// the eye and the other does not, or when it borders one face only and that face faces the
// eye; corners at the same position are one corner (a mesh repeats them at its seams and
// creases); an edge shared by more than two faces is left alone. Each outline edge becomes a
// fin: a strip one pixel wide drawn outside the edge (the vertex shader pushes it out, away
// from the facing face), opaque at the edge and clear at its outer side, with the facing
// face's own normal and texture coordinates, so it carries the surface's colour out over what
// lies behind it. Plain CPU work, no GL.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace eng {
class Mesh;
}

namespace eng::render_detail {

/// Each edge of a mesh with the faces on its two sides, built once per mesh.
struct MeshEdges {
  struct Side {
    int32_t face = -1;          // triangle number, -1 none
    uint32_t a = 0, b = 0, c = 0;  // that face's vertices: the edge's two ends and the third corner
  };
  struct Edge {
    Side side[2];
  };
  std::vector<Edge> edges;
  std::vector<glm::vec4> planes;  // per face: outward normal and its distance from the origin
};

struct FinVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  glm::vec3 other;  // the edge's other end
  glm::vec3 inner;  // the facing face's third corner: the fin goes the other way
  float side;       // 0 on the edge, 1 on the fin's outer side
};

MeshEdges BuildMeshEdges(const Mesh& mesh);

/// Appends six vertices (two triangles) per outline edge of the mesh seen from eye (a point in
/// the mesh's own space; or, when eyeIsDirection, the direction towards an orthographic eye).
/// facing is scratch storage kept between calls.
void AppendFins(const Mesh& mesh, const MeshEdges& edges, const glm::vec3& eye, bool eyeIsDirection,
                std::vector<uint8_t>& facing, std::vector<FinVertex>& out);

}  // namespace eng::render_detail
