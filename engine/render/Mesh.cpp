/*
 * Generates the built-in shapes as vertex and index lists and shares the results. Build picks a
 * generator, which appends vertices with Add and joins them with Tri or Strip, and then calls
 * Finish to settle the winding and the bounds. Generators may therefore emit triangles in either
 * winding, but their normals must be right. Builtin puts a cache in front of Build, so equal
 * requests get the same mesh.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/constants.hpp>

namespace eng {
namespace {

constexpr float kTau = glm::two_pi<float>();

// Returns the new vertex's index, which callers keep as the base for the triangles they add next.
uint32_t Add(Mesh& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  m.vertices.push_back({p, n, uv});
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

void Tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
  m.indices.insert(m.indices.end(), {a, b, c});
}

/// A strip of quads between two rows of equal length.
void Strip(Mesh& m, uint32_t rowA, uint32_t rowB, int count) {
  // Each row must hold count + 1 consecutive vertices: with count 2, the quads use rowA to rowA +
  // 2 and rowB to rowB + 2.
  for (int i = 0; i < count; ++i) {
    const uint32_t a0 = rowA + i, a1 = rowA + i + 1, b0 = rowB + i, b1 = rowB + i + 1;
    Tri(m, a0, b0, b1);
    Tri(m, a0, b1, a1);
  }
}

/// A side wall around X at radius r; normals point outwards (sign +1) or inwards (-1).
void Wall(Mesh& m, int segments, float r, float sign) {
  const uint32_t left = static_cast<uint32_t>(m.vertices.size());
  // The loop runs to segments inclusive, so the first and last vertices share a position but carry
  // v = 0 and v = 1. Without that doubled seam the last quad would squeeze the whole texture
  // backwards into one segment. 48 segments give 49 vertices per row.
  for (int i = 0; i <= segments; ++i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 d{0.0f, std::cos(a), std::sin(a)};
    Add(m, glm::vec3{-0.5f, 0.0f, 0.0f} + d * r, d * sign, {0.0f, static_cast<float>(i) / segments});
  }
  const uint32_t right = static_cast<uint32_t>(m.vertices.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 d{0.0f, std::cos(a), std::sin(a)};
    Add(m, glm::vec3{0.5f, 0.0f, 0.0f} + d * r, d * sign, {1.0f, static_cast<float>(i) / segments});
  }
  Strip(m, left, right, segments);
}

/// A flat ring (or disc when inner is 0) at x facing +x or -x.
void Annulus(Mesh& m, int segments, float x, float inner, float outer) {
  // The sign of x alone decides which way the ring faces, so the two ends at -0.5 and 0.5 both
  // look outwards.
  const glm::vec3 n{x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
  if (inner <= 0.0f) {
    const uint32_t centre = Add(m, {x, 0.0f, 0.0f}, n, {0.5f, 0.5f});
    const uint32_t rim = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= segments; ++i) {
      const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
      const glm::vec2 c{std::cos(a), std::sin(a)};
      // The UV is a flat projection of the disc: with outer at 0.5 the rim touches the edges of
      // the 0..1 square and the centre samples its middle.
      Add(m, {x, c.x * outer, c.y * outer}, n, glm::vec2{0.5f} + c * outer);
    }
    for (int i = 0; i < segments; ++i) Tri(m, centre, rim + i, rim + i + 1);
    return;
  }
  const uint32_t in = static_cast<uint32_t>(m.vertices.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
    Add(m, {x, std::cos(a) * inner, std::sin(a) * inner}, n, {0.0f, static_cast<float>(i) / segments});
  }
  const uint32_t out = static_cast<uint32_t>(m.vertices.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
    Add(m, {x, std::cos(a) * outer, std::sin(a) * outer}, n, {1.0f, static_cast<float>(i) / segments});
  }
  Strip(m, in, out, segments);
}

// Each face gets its own four corners, 24 vertices in all, because a corner shared by three faces
// could not hold three flat normals.
Mesh MakeBox() {
  Mesh m;
  struct Face {
    glm::vec3 n, u, v;
  };
  const Face faces[] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Face& f : faces) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int k = 0; k < 4; ++k) {
      // k walks around the face: (-,-), (+,-), (+,+), (-,+), so the triangles 0 1 2 and 0 2 3
      // split it along one diagonal.
      const float su = (k == 1 || k == 2) ? 0.5f : -0.5f;
      const float sv = (k >= 2) ? 0.5f : -0.5f;
      Add(m, f.n * 0.5f + f.u * su + f.v * sv, f.n, {su + 0.5f, sv + 0.5f});
    }
    Tri(m, base, base + 1, base + 2);
    Tri(m, base, base + 2, base + 3);
  }
  return m;
}

Mesh MakeSphere(int segments, int rings) {
  Mesh m;
  for (int r = 0; r <= rings; ++r) {
    const float v = static_cast<float>(r) / static_cast<float>(rings);
    const float lat = (v - 0.5f) * glm::pi<float>();
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float lon = u * kTau;
      // A unit direction from the centre serves as the normal and, halved, as the position.
      // Latitude runs from -90 to +90 degrees, so the first and last rows shrink to the poles; 24
      // segments and 16 rings make 25 * 17 = 425 vertices.
      const glm::vec3 d{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
      Add(m, d * 0.5f, d, {u, v});
    }
  }
  for (int r = 0; r < rings; ++r)
    Strip(m, static_cast<uint32_t>(r * (segments + 1)), static_cast<uint32_t>((r + 1) * (segments + 1)), segments);
  // Triangles that collapsed at the poles add nothing; drop them so every face has an area.
  std::vector<uint32_t> kept;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const glm::vec3& a = m.vertices[m.indices[i]].position;
    const glm::vec3& b = m.vertices[m.indices[i + 1]].position;
    const glm::vec3& c = m.vertices[m.indices[i + 2]].position;
    // The length is twice the triangle's area. It is compared with a small threshold instead of
    // zero because the cosine of a float quarter turn is not exactly 0, which leaves pole vertices
    // a hair apart.
    if (glm::length(glm::cross(b - a, c - a)) > 1e-9f) kept.insert(kept.end(), m.indices.begin() + i, m.indices.begin() + i + 3);
  }
  m.indices = std::move(kept);
  return m;
}

Mesh MakeQuad() {
  Mesh m;
  const glm::vec3 n{0, 0, -1};
  Add(m, {-0.5f, -0.5f, 0}, n, {0, 0});
  Add(m, {0.5f, -0.5f, 0}, n, {1, 0});
  Add(m, {0.5f, 0.5f, 0}, n, {1, 1});
  Add(m, {-0.5f, 0.5f, 0}, n, {0, 1});
  Tri(m, 0, 1, 2);
  Tri(m, 0, 2, 3);
  return m;
}

// A grid of (segments + 1) squared vertices: one segment gives 4 vertices and 2 triangles, and the
// UV runs once over the whole plane whatever the subdivision.
Mesh MakePlane(int segments) {
  Mesh m;
  for (int z = 0; z <= segments; ++z)
    for (int x = 0; x <= segments; ++x) {
      const float u = static_cast<float>(x) / segments, v = static_cast<float>(z) / segments;
      Add(m, {u - 0.5f, 0.0f, v - 0.5f}, {0, 1, 0}, {u, v});
    }
  for (int z = 0; z < segments; ++z)
    Strip(m, static_cast<uint32_t>(z * (segments + 1)), static_cast<uint32_t>((z + 1) * (segments + 1)), segments);
  return m;
}

}  // namespace

void Mesh::Finish() {
  // Builders only have to get positions and normals right; the winding follows the normals
  // (in this left-handed space a front face's cross(b - a, c - a) points away from the viewer).
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const MeshVertex& a = vertices[indices[i]];
    const MeshVertex& b = vertices[indices[i + 1]];
    const MeshVertex& c = vertices[indices[i + 2]];
    // Only the sign of the dot product below matters, so the sum of the three normals needs no
    // normalising.
    const glm::vec3 n = a.normal + b.normal + c.normal;
    // The quad's first triangle has edges (1, 0, 0) and (1, 1, 0), whose cross product is (0, 0,
    // 1); against the summed normal (0, 0, -3) the dot is -3, so its order stays.
    if (glm::dot(glm::cross(b.position - a.position, c.position - a.position), n) > 0.0f)
      std::swap(indices[i + 1], indices[i + 2]);
  }
  // Without vertices there is no first position to start from, and the bounds keep their previous
  // values.
  if (vertices.empty()) return;
  boundsMin = boundsMax = vertices[0].position;
  for (const MeshVertex& v : vertices) {
    boundsMin = glm::min(boundsMin, v.position);
    boundsMax = glm::max(boundsMax, v.position);
  }
}

Mesh Mesh::Build(MeshShape shape, const MeshParams& p) {
  Mesh m;
  switch (shape) {
    case MeshShape::Box: m = MakeBox(); break;
    case MeshShape::Cylinder: {
      // Zero or a negative count picks the default, and a positive one is raised to at least 3,
      // the fewest sides that enclose a volume: 2 becomes 3.
      const int seg = std::max(3, p.segments > 0 ? p.segments : 48);
      Wall(m, seg, 0.5f, 1.0f);
      if (p.caps) {
        Annulus(m, seg, -0.5f, 0.0f, 0.5f);
        Annulus(m, seg, 0.5f, 0.0f, 0.5f);
      }
      break;
    }
    case MeshShape::Tube: {
      const int seg = std::max(3, p.segments > 0 ? p.segments : 48);
      // The cap of 0.999 keeps some width between the walls: a share of 0.8 gives radius 0.4, and
      // 1.2 gives 0.4995. At 0 the inner wall is left out and Annulus closes the ends with full
      // discs.
      const float inner = 0.5f * std::clamp(p.innerRadius, 0.0f, 0.999f);
      Wall(m, seg, 0.5f, 1.0f);
      if (inner > 0.0f) Wall(m, seg, inner, -1.0f);
      Annulus(m, seg, -0.5f, inner, 0.5f);
      Annulus(m, seg, 0.5f, inner, 0.5f);
      break;
    }
    case MeshShape::Sphere:
      m = MakeSphere(std::max(3, p.segments > 0 ? p.segments : 24), std::max(2, p.rings > 0 ? p.rings : 16));
      break;
    case MeshShape::Quad: m = MakeQuad(); break;
    case MeshShape::Plane: m = MakePlane(std::max(1, p.segments > 0 ? p.segments : 1)); break;
  }
  m.Finish();
  return m;
}

std::shared_ptr<const Mesh> Mesh::Builtin(MeshShape shape, const MeshParams& p) {
  using Key = std::tuple<int, int, int, float, bool>;
  static std::map<Key, std::shared_ptr<const Mesh>> cache;
  // Parameters are compared as given, before defaults are filled in, so a cylinder asked for with
  // 0 segments and one with 48 are two entries of equal shape.
  const Key key{static_cast<int>(shape), p.segments, p.rings, p.innerRadius, p.caps};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto mesh = std::make_shared<const Mesh>(Build(shape, p));
  cache.emplace(key, mesh);
  return mesh;
}

}  // namespace eng
