#include "engine/render/GpuUpload.h"

#include <GLES3/gl3.h>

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
  if (m.gpuGeneration == g_generation && m.gpuVao) return;
  glGenVertexArrays(1, &m.gpuVao);
  glGenBuffers(1, &m.gpuVbo);
  glGenBuffers(1, &m.gpuIbo);
  glBindVertexArray(m.gpuVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.gpuVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpuIbo);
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
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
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
  if (px.empty()) return 0;
  t.gpuId = MakeGlTexture(t.Width(), t.Height(), px.data(), t.repeat, t.smooth);
  t.gpuGeneration = g_generation;
  // The GPU has it now; a file texture can be decoded again if a new context needs it.
  t.DropPixels();
  return t.gpuId;
}

void BuryDeadTextures() {
  auto& dead = DeadTextures();
  for (const auto& d : dead)
    if (d.generation == g_generation) glDeleteTextures(1, &d.id);
  dead.clear();
}

}  // namespace eng::render_detail
