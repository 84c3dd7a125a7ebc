#include "engine/render/FirstLevel.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"

namespace eng::render_detail {
namespace {

// Texels a pixel step may cross and still read level 0: 2^0.3, well under the 2^0.5 where the
// nearest level turns to 1, for the rasteriser's own rounding of the level and for the helper
// pixels of its 2x2 blocks that lie a pixel outside the triangle.
constexpr float kMaxTexelsPerPixel = 1.2311444f;

}  // namespace

size_t SplitByFirstLevel(const Mesh& mesh, const glm::mat4& mvp, glm::vec2 viewport, glm::vec4 texST,
                         glm::vec2 texels, std::vector<uint32_t>& out, std::vector<glm::vec4>& scratch,
                         std::vector<uint32_t>& rest) {
  // Per corner: the screen position in pixels and 1/w (x, y, q), w in the last slot.
  scratch.resize(mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const glm::vec4 c = mvp * glm::vec4(mesh.vertices[i].position, 1.0f);
    if (c.w <= 1e-6f) {
      scratch[i] = glm::vec4(0.0f, 0.0f, 0.0f, -1.0f);
      continue;
    }
    const float q = 1.0f / c.w;
    scratch[i] = glm::vec4((c.x * q * 0.5f + 0.5f) * viewport.x, (c.y * q * 0.5f + 0.5f) * viewport.y, q, c.w);
  }
  const size_t triangles = mesh.indices.size() / 3;
  out.resize(triangles * 3);
  // The first part in place; the rest after it, each in the mesh's own order.
  size_t front = 0;
  rest.clear();
  for (size_t t = 0; t < triangles; ++t) {
    const uint32_t* ix = &mesh.indices[t * 3];
    const glm::vec4 s[3] = {scratch[ix[0]], scratch[ix[1]], scratch[ix[2]]};
    bool first = s[0].w > 0.0f && s[1].w > 0.0f && s[2].w > 0.0f;
    if (first) {
      // Texel coordinates T at the corners. On the screen, 1/w (B) and T/w (A) are affine;
      // T = A / B, so dT/dx = (A_x - T B_x) w. Over the triangle T stays within its corners'
      // values and w under the largest corner's, so |dT/dx| <= max_k |A_x - T_k B_x| * max_k w_k
      // (and the same for y).
      glm::vec2 tex[3];
      for (int k = 0; k < 3; ++k)
        tex[k] = (mesh.vertices[ix[k]].uv * glm::vec2(texST.x, texST.y) + glm::vec2(texST.z, texST.w)) * texels;
      const glm::vec2 e1 = glm::vec2(s[1]) - glm::vec2(s[0]), e2 = glm::vec2(s[2]) - glm::vec2(s[0]);
      const float det = e1.x * e2.y - e1.y * e2.x;
      if (std::abs(det) > 1e-8f) {
        // The screen gradient of an affine function from its corner values.
        const auto gradient = [&](glm::vec2 f0, glm::vec2 f1, glm::vec2 f2, glm::vec2& dx, glm::vec2& dy) {
          const glm::vec2 d1 = f1 - f0, d2 = f2 - f0;
          dx = (d1 * e2.y - d2 * e1.y) / det;
          dy = (d2 * e1.x - d1 * e2.x) / det;
        };
        glm::vec2 ax, ay, bx, by;
        gradient(tex[0] * s[0].z, tex[1] * s[1].z, tex[2] * s[2].z, ax, ay);
        gradient(glm::vec2(s[0].z), glm::vec2(s[1].z), glm::vec2(s[2].z), bx, by);
        const float wMax = std::max({s[0].w, s[1].w, s[2].w});
        float rho = 0.0f;
        for (int k = 0; k < 3; ++k)
          rho = std::max({rho, glm::length(ax - tex[k] * bx.x), glm::length(ay - tex[k] * by.x)});
        first = rho * wMax < kMaxTexelsPerPixel;
      }
    }
    if (first) {
      out[front++] = ix[0];
      out[front++] = ix[1];
      out[front++] = ix[2];
    } else {
      rest.insert(rest.end(), ix, ix + 3);
    }
  }
  std::copy(rest.begin(), rest.end(), out.begin() + static_cast<std::ptrdiff_t>(front));
  return front;
}

}  // namespace eng::render_detail
