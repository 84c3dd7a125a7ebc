/*
 * Splits outline finding into work done per mesh and work done per view. BuildMeshEdges pairs
 * triangles along edges by welded position and stores one plane per triangle. AppendFins takes the
 * sign of each plane against the eye, then compares the two signs at each edge to pick the ones
 * that get a quad. Both need the same unchanged mesh, because the edges hold indices into its
 * vertices.
 */
#include "engine/render/Silhouette.h"

#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/render/Mesh.h"

namespace eng::render_detail {

MeshEdges BuildMeshEdges(const Mesh& mesh) {
  // One number per position, to within rounding (a ring's last corner, at a full turn, is its
  // first one give or take a few ulps).
  std::map<std::tuple<long, long, long>, uint32_t> ids;
  std::vector<uint32_t> welded(mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    // Snaps to a grid of 1/65536 unit, so 0.5 becomes 32768 and a corner a few ulps off rounds to
    // the same key.
    const glm::vec3 p = mesh.vertices[i].position * 65536.0f;
    const auto key = std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
    welded[i] = ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
  }
  MeshEdges out;
  std::unordered_map<uint64_t, size_t> byEnds;
  std::vector<bool> crowded;  // shared by more than two faces
  const size_t faces = mesh.indices.size() / 3;
  for (size_t f = 0; f < faces; ++f) {
    const uint32_t* v = &mesh.indices[f * 3];
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = v[k], b = v[(k + 1) % 3], c = v[(k + 2) % 3];
      const uint32_t wa = welded[a], wb = welded[b];
      // Welding can shrink a triangle's side to a point, which has no outline to draw.
      if (wa == wb) continue;
      // Smaller id in the high half, so neighbours that walk the edge in opposite directions (3 to
      // 7, 7 to 3) get the same key.
      const uint64_t key = (static_cast<uint64_t>(std::min(wa, wb)) << 32) | std::max(wa, wb);
      // Keeps the unwelded indices, so a fin can take this face's own normal and uv at a seam.
      const MeshEdges::Side side{static_cast<int32_t>(f), a, b, c};
      const auto [it, fresh] = byEnds.emplace(key, out.edges.size());
      if (fresh) {
        out.edges.push_back({{side, {}}});
        crowded.push_back(false);
      } else if (out.edges[it->second].side[1].face < 0) {
        out.edges[it->second].side[1] = side;
      } else {
        crowded[it->second] = true;
      }
    }
  }
  out.planes.resize(faces);
  for (size_t f = 0; f < faces; ++f) {
    const glm::vec3& a = mesh.vertices[mesh.indices[f * 3]].position;
    const glm::vec3& b = mesh.vertices[mesh.indices[f * 3 + 1]].position;
    const glm::vec3& c = mesh.vertices[mesh.indices[f * 3 + 2]].position;
    // A front face's cross(b - a, c - a) points away from the viewer (see Mesh::Finish).
    const glm::vec3 outward = glm::cross(c - a, b - a);
    // Left unnormalised, since AppendFins uses only the sign of the result.
    out.planes[f] = glm::vec4(outward, glm::dot(outward, a));
  }
  // Compacts in place: kept never passes i, so no edge is overwritten before it is read.
  size_t kept = 0;
  for (size_t i = 0; i < out.edges.size(); ++i)
    if (!crowded[i]) out.edges[kept++] = out.edges[i];
  out.edges.resize(kept);
  return out;
}

void AppendFins(const Mesh& mesh, const MeshEdges& edges, const glm::vec3& eye, bool eyeIsDirection,
                std::vector<uint8_t>& facing, std::vector<FinVertex>& out) {
  const size_t faces = edges.planes.size();
  facing.resize(faces);
  // n . eye - d > 0 for a point; n . direction > 0 for an orthographic eye.
  const glm::vec4 from = eyeIsDirection ? glm::vec4(eye, 0.0f) : glm::vec4(eye, -1.0f);
  for (size_t f = 0; f < faces; ++f) facing[f] = glm::dot(edges.planes[f], from) > 0.0f;
  for (const MeshEdges::Edge& e : edges.edges) {
    const bool front0 = facing[e.side[0].face];
    const bool twoSided = e.side[1].face >= 0;
    const bool front1 = twoSided && facing[e.side[1].face];
    // A border edge that gets past this has front0 true, so the choice below never picks its empty
    // side[1].
    if (twoSided ? front0 == front1 : !front0) continue;
    const MeshEdges::Side& s = front0 ? e.side[0] : e.side[1];
    const MeshVertex& a = mesh.vertices[s.a];
    const MeshVertex& b = mesh.vertices[s.b];
    const glm::vec3& inner = mesh.vertices[s.c].position;
    const auto at = [&](const MeshVertex& v, const MeshVertex& other, float side) {
      out.push_back({v.position, v.normal, v.uv, other.position, inner, side});
    };
    // The quad's two triangles, as end and side: a0 b0 b1, then a0 b1 a1.
    at(a, b, 0.0f);
    at(b, a, 0.0f);
    at(b, a, 1.0f);
    at(a, b, 0.0f);
    at(b, a, 1.0f);
    at(a, b, 1.0f);
  }
}

}  // namespace eng::render_detail
