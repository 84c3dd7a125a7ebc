/*
 * Expands a scene's sprites and particles into quads on the CPU, sorted by distance, and streams
 * them to GL in batches. Draw gathers and sorts the items, sets the state through Bind, appends
 * corners with Quad and calls Flush when the texture or blend changes or the buffer is full, so
 * verts_ holds quads of a single batch at a time. Init has to succeed before Draw or WarmUp. After
 * a Draw that had something to show, depth writes are still off and blending on.
 */
#include "engine/render/BillboardPass.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuUpload.h"
#include "engine/render/LiveList.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace eng::render_detail {
namespace {

/// A white dot fading out from the centre: the default particle.
std::vector<uint8_t> SoftDot(int n) {
  std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Pixel centres mapped to -1..1, so the dot is symmetric: for n = 64, x = 0 gives -0.984 and
      // x = 63 gives 0.984.
      const float dx = (x + 0.5f) / n * 2.0f - 1.0f, dy = (y + 0.5f) / n * 2.0f - 1.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
      uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
      // White even where alpha is 0, so filtering and the smaller mip levels mix no dark colour
      // into the rim.
      p[0] = p[1] = p[2] = 255;
      // Smoothstep of a, flat at centre and rim: a = 0.25 gives 0.0625 * 2.5 = 0.156, so alpha 40.
      p[3] = static_cast<uint8_t>(std::lround(255.0f * a * a * (3.0f - 2.0f * a)));
    }
  return px;
}

// Clamps before the cast, since a value such as 1.2 would become 306 and wrap to 50 in a byte.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

bool BillboardPass::Init() {
  if (!program_.Init()) return false;
  // A streamed vertex buffer and a fixed index buffer of quads.
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxBillboards * 4 * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
  std::vector<uint16_t> idx;
  idx.reserve(kMaxBillboards * 6);
  for (int q = 0; q < kMaxBillboards; ++q) {
    // Quad 1 gives 4, 5, 6 and 4, 6, 7. The highest index is 8192 * 4 - 1 = 32767; a
    // kMaxBillboards above 16384 would overflow 16 bits.
    const uint16_t b = static_cast<uint16_t>(q * 4);
    idx.insert(idx.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                           static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
  }
  // The vertex array records this binding, so it must be made while vao_ is bound; Flush relies on
  // it and binds no index buffer itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  // Multiplying by white leaves the vertex colour as it is, so untextured sprites need no shader
  // of their own.
  whiteTex_ = MakeGlTexture(1, 1, white, true, false);
  const auto dot = SoftDot(64);
  dotTex_ = MakeGlTexture(64, 64, dot.data(), false, true);
  return true;
}

void BillboardPass::Shutdown() {
  program_.Shutdown();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  for (uint32_t* b : {&vbo_, &ibo_})
    if (*b) glDeleteBuffers(1, b);
  for (uint32_t* t : {&whiteTex_, &dotTex_})
    if (*t) glDeleteTextures(1, t);
  // Zeroed names make the deletes above skip if this runs again.
  vao_ = vbo_ = ibo_ = whiteTex_ = dotTex_ = 0;
  verts_.clear();
  items_.clear();
}

// right and up are half extents. Corners run bottom-left, bottom-right, top-right, top-left, the
// order the index buffer expects, with v = 0 at the bottom.
void BillboardPass::Quad(const glm::vec3& c, const glm::vec3& right, const glm::vec3& up, const glm::vec4& color) {
  Vertex v[4];
  const uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  v[0] = {c - right - up, {0, 0}, {}};
  v[1] = {c + right - up, {1, 0}, {}};
  v[2] = {c + right + up, {1, 1}, {}};
  v[3] = {c - right + up, {0, 1}, {}};
  for (auto& x : v) std::memcpy(x.color, rgba, 4);
  verts_.insert(verts_.end(), v, v + 4);
}

void BillboardPass::Flush(uint32_t tex, bool additive, FrameStats& stats) {
  if (verts_.empty()) return;
  const size_t quads = std::min<size_t>(verts_.size() / 4, kMaxBillboards);
  // Additive quads leave the target's alpha alone. Blended ones accumulate coverage: 0.5 over 0.4
  // gives 0.5 + 0.4 * 0.5 = 0.7.
  if (additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, tex);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Orphan the old store so the driver need not wait for the previous draw.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxBillboards * 4 * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quads * 4 * sizeof(Vertex)), verts_.data());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_SHORT, nullptr);
  ++stats.drawCalls;
  verts_.clear();
}

void BillboardPass::Bind(const glm::mat4& viewProj) {
  glUseProgram(program_.id);
  glUniformMatrix4fv(program_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(program_.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  // glClear obeys this mask too, so depth writes must be back on before the next depth clear.
  glDepthMask(GL_FALSE);
  // An object-facing sprite seen from behind has reversed winding and would vanish with culling
  // on.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBindVertexArray(vao_);
}

void BillboardPass::WarmUp() {
  Bind(glm::mat4(0.0f));  // every corner at one point: nothing is drawn
  FrameStats ignored;
  for (const uint32_t tex : {whiteTex_, dotTex_})
    for (const bool additive : {false, true}) {
      // Flush returns early on an empty list, so each texture and blend pair needs its own quad to
      // reach a draw call.
      Quad(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), glm::vec4(0.0f));
      Flush(tex, additive, ignored);
    }
  glBindVertexArray(0);
}

void BillboardPass::Draw(const Scene& scene, const Camera& cam, const glm::mat4& viewProj, FrameStats& stats) {
  const glm::vec3 camPos = cam.GetObject().Position();
  const glm::vec3 camRight = cam.GetObject().Right(), camUp = cam.GetObject().Up();
  items_.clear();
  LiveList<SpriteRenderer>::ForScene(scene, [&](SpriteRenderer& s) {
    const glm::vec3 d = s.GetObject().Position() - camPos;
    // Squared distance sorts the same without a root. Exactly one of the two pointers is set, and
    // an effect is sorted as a whole by its object's position, not particle by particle.
    items_.push_back({glm::dot(d, d), &s, nullptr});
  });
  LiveList<ParticleEffect>::ForScene(scene, [&](ParticleEffect& e) {
    if (e.Particles().empty()) return;
    const glm::vec3 d = e.GetObject().Position() - camPos;
    items_.push_back({glm::dot(d, d), nullptr, &e});
  });
  if (items_.empty()) return;
  // Stable, so items at equal distance keep their gathering order.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.distance2 > b.distance2; });

  Bind(viewProj);

  GLuint batchTex = 0;
  bool batchAdditive = false;
  for (const Item& it : items_) {
    GLuint tex = 0;
    bool additive = false;
    if (it.sprite) {
      // A texture without pixels also yields 0 and falls back to white. An upload here may change
      // the bound texture, which is harmless because Flush binds its own.
      tex = it.sprite->texture ? TextureId(*it.sprite->texture.Get()) : 0;
      if (!tex) tex = whiteTex_;
    } else {
      tex = it.effect->texture ? TextureId(*it.effect->texture.Get()) : 0;
      if (!tex) tex = dotTex_;
      additive = it.effect->additive;
    }
    // Pending quads go out under the old key before it is replaced. Distance order comes first:
    // textures A, B, A take three calls.
    if (!verts_.empty() && (tex != batchTex || additive != batchAdditive)) Flush(batchTex, batchAdditive, stats);
    batchTex = tex;
    batchAdditive = additive;
    if (it.sprite) {
      const Object& o = it.sprite->GetObject();
      const glm::vec3 scale = o.LossyScale();
      // The scale's sign is dropped: size 2 at scale -3 gives a half extent of 3, not a mirrored
      // quad.
      const glm::vec2 half = it.sprite->size * glm::vec2(std::abs(scale.x), std::abs(scale.y)) * 0.5f;
      const glm::vec3 r = it.sprite->billboard ? camRight : o.Right();
      const glm::vec3 u = it.sprite->billboard ? camUp : o.Up();
      Quad(o.Position(), r * half.x, u * half.y, it.sprite->color);
      ++stats.sprites;
    } else {
      const ParticleEffect& e = *it.effect;
      const glm::mat4 toWorld = e.worldSpace ? glm::mat4(1.0f) : e.GetObject().LocalToWorld();
      for (const auto& p : e.Particles()) {
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        // endSize is a factor on the particle's own size: size 0.2, endSize 0.5 and t = 0.5 give a
        // half extent of 0.075. The object's scale moves local centres but does not resize
        // particles.
        const float s = p.size * glm::mix(1.0f, e.endSize, t) * 0.5f;
        const glm::vec3 c = e.worldSpace ? p.position : glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
        Quad(c, camRight * s, camUp * s, glm::mix(e.startColor, e.endColor, t));
        ++stats.particles;
        // Checked inside the loop because one effect can overfill the buffer: 10000 particles go
        // out as 8192 and 1808.
        if (verts_.size() / 4 >= static_cast<size_t>(kMaxBillboards)) Flush(batchTex, batchAdditive, stats);
      }
    }
    if (verts_.size() / 4 >= static_cast<size_t>(kMaxBillboards)) Flush(batchTex, batchAdditive, stats);
  }
  Flush(batchTex, batchAdditive, stats);
}

}  // namespace eng::render_detail
