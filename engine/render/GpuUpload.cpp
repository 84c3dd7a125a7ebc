/*
 * Creates GL buffers and textures for meshes and images on first use and keeps their names in the
 * objects themselves. Each name is stamped with g_generation, so after NewGpuGeneration the next
 * UploadMesh or TextureId call uploads again instead of using a stale name. BuryDeadTextures
 * compares the same stamp before deleting.
 */
#include "engine/render/GpuUpload.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>

#include "engine/render/GpuGraveyard.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace eng::render_detail {
namespace {
uint64_t g_generation = 0;
}  // namespace

void NewGpuGeneration() { ++g_generation; }

void UploadMesh(const Mesh& m) {
  // Only the stamp and name are compared, so vertices edited after the upload do not reach the
  // GPU.
  if (m.gpuGeneration == g_generation && m.gpuVao) return;
  glGenVertexArrays(1, &m.gpuVao);
  glGenBuffers(1, &m.gpuVbo);
  glGenBuffers(1, &m.gpuIbo);
  glBindVertexArray(m.gpuVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.gpuVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpuIbo);
  // Indices are 32 bits wide, so draws from this buffer must use GL_UNSIGNED_INT.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glBindVertexArray(0);
  m.gpuGeneration = g_generation;
}

std::vector<uint8_t> HalveRgba(const uint8_t* src, int w, int h, int& hw, int& hh) {
  // Rounds down but never to 0: 5 becomes 2, and 1 stays 1.
  hw = std::max(1, w / 2);
  hh = std::max(1, h / 2);
  std::vector<uint8_t> out(static_cast<size_t>(hw) * hh * 4);
  for (int y = 0; y < hh; ++y) {
    // An odd height's last row goes with the row before it (so no source row is lost).
    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
    // For h = 5, hh is 2 and the last output row averages source rows 2, 3 and 4.
    const int y2 = (y == hh - 1 && h > 1 && h % 2 == 1) ? h - 1 : y1;
    for (int x = 0; x < hw; ++x) {
      const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      const int x2 = (x == hw - 1 && w > 1 && w % 2 == 1) ? w - 1 : x1;
      const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
      // A third sample counts only when it differs from the second. With w = 1 both samples are
      // the same column, which leaves the average unchanged.
      const int nx = x2 != x1 ? 3 : 2, ny = y2 != y1 ? 3 : 2;
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int j = 0; j < ny; ++j)
          for (int i = 0; i < nx; ++i) sum += src[(static_cast<size_t>(ys[j]) * w + xs[i]) * 4 + c];
        const int n = nx * ny;
        // Adding n / 2 rounds to nearest: a sum of 10 over 4 samples gives 3, not 2.
        out[(static_cast<size_t>(y) * hw + x) * 4 + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  }
  return out;
}

uint32_t MakeGlTexture(int w, int h, const uint8_t* rgba, bool repeat, bool smooth) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (smooth) {
    // The levels are made here, not by glGenerateMipmap: software GL compiles a pass per
    // texture for it, most of a launch's CPU.
    std::vector<uint8_t> level;
    const uint8_t* px = rgba;
    // Runs down to 1x1, as in 5x3, 2x1, 1x1; a mipmapped filter on a chain that stops short makes
    // the texture incomplete.
    for (int lw = w, lh = h, i = 1; lw > 1 || lh > 1; ++i) {
      int nw = 0, nh = 0;
      std::vector<uint8_t> next = HalveRgba(px, lw, lh, nw, nh);
      // px points into level, so the new level is finished before the swap; the old storage then
      // dies with next.
      level.swap(next);
      px = level.data();
      lw = nw;
      lh = nh;
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return id;
}

uint32_t TextureId(const Texture& t) {
  if (t.gpuGeneration == g_generation && t.gpuId) return t.gpuId;
  const auto& px = t.Pixels();
  // Nothing is stamped here, so a later call tries again once there are pixels.
  if (px.empty()) return 0;
  t.gpuId = MakeGlTexture(t.Width(), t.Height(), px.data(), t.repeat, t.smooth);
  t.gpuGeneration = g_generation;
  // The GPU has it now; a file texture can be decoded again if a new context needs it.
  t.DropPixels();
  return t.gpuId;
}

void BuryDeadTextures() {
  auto& dead = DeadTextures();
  // A name from another generation may now belong to a different, live texture, so it is dropped
  // without a delete.
  for (const auto& d : dead)
    if (d.generation == g_generation) glDeleteTextures(1, &d.id);
  dead.clear();
}

}  // namespace eng::render_detail
