/*
 * Draws a scene's meshes in three steps that share the lists opaque_ and transparent_. DrawOpaque
 * fills both lists and draws the opaque items nearest first, DrawOutlines goes over the same
 * opaque items to blend fins along their edges, and DrawTransparent draws the blended items
 * farthest first and empties the lists. The steps must run in that order within one frame, because
 * the lists hold plain pointers to renderers and materials. Both mesh and fin drawing set up their
 * program and uniforms through BindMaterial.
 */
#include "engine/render/MeshPass.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/FirstLevel.h"
#include "engine/render/GpuUpload.h"
#include "engine/render/Light.h"
#include "engine/render/LiveList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Silhouette.h"
#include "engine/render/Texture.h"

namespace eng::render_detail {

// A failure of the programs returns before any GL object is made here. The two samplers are
// indexed by the texture's repeat flag: 0 clamps and 1 repeats.
bool MeshPass::Init() {
  if (!programs_.Init()) return false;
  glGenBuffers(1, &firstLevelIbo_);
  glGenSamplers(2, bilinear_);
  for (int repeat = 0; repeat < 2; ++repeat) {
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // GL_LINEAR as the minifying filter reads the base level only. While such a sampler is bound,
    // it overrides the filter and wrap settings of the texture itself.
    glSamplerParameteri(bilinear_[repeat], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(bilinear_[repeat], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(bilinear_[repeat], GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(bilinear_[repeat], GL_TEXTURE_WRAP_T, wrap);
  }
  return true;
}

// Needs the GL context that made these objects to be current. Ids go back to 0 so that WarmUp and
// DrawOutlines, which create theirs on demand, make new ones after another Init.
void MeshPass::Shutdown() {
  programs_.Shutdown();
  if (warmVao_) glDeleteVertexArrays(1, &warmVao_);
  if (warmTex_) glDeleteTextures(1, &warmTex_);
  if (finVao_) glDeleteVertexArrays(1, &finVao_);
  if (finVbo_) glDeleteBuffers(1, &finVbo_);
  if (firstLevelIbo_) glDeleteBuffers(1, &firstLevelIbo_);
  if (bilinear_[0]) glDeleteSamplers(2, bilinear_);
  warmVao_ = warmTex_ = finVao_ = finVbo_ = firstLevelIbo_ = bilinear_[0] = bilinear_[1] = 0;
  transparent_.clear();
  opaque_.clear();
  fins_.clear();
  finRanges_.clear();
}

// Draws once with each warmed shader variant under the blend and depth states used later, so that
// work a driver puts off until the first draw is done here and not in the middle of a frame.
void MeshPass::WarmUp() {
  if (!warmVao_) glGenVertexArrays(1, &warmVao_);
  if (!warmTex_) {
    const uint8_t px[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    warmTex_ = MakeGlTexture(2, 2, px, true, true);  // sampled like a material's texture
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, warmTex_);
  glBindVertexArray(warmVao_);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (const bool transparent : {false, true}) {
    if (transparent) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    glDepthMask(transparent ? GL_FALSE : GL_TRUE);
    for (int variant = 0; variant < kMeshVariants; ++variant)
      if (WarmedMeshVariant(variant, transparent) && programs_.Use(variant))
        glDrawArrays(GL_TRIANGLES, 0, 3);  // no attributes: one point, nothing drawn
  }
  // Opaque textured surfaces also read through plain bilinear filtering (see FirstLevel.h);
  // every texture of the game repeats (a clamped one compiles its state on first use).
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindSampler(0, bilinear_[1]);
  for (int variant = 0; variant < kMeshVariants; ++variant)
    if ((variant & kTextured) && WarmedMeshVariant(variant, false) && programs_.Use(variant))
      glDrawArrays(GL_TRIANGLES, 0, 3);
  // A sampler stays bound to its texture unit until it is replaced, so leaving it would strip
  // mipmapping from every texture drawn there afterwards.
  glBindSampler(0, 0);
  glBindVertexArray(0);
  programs_.Forget();
}

float MeshPass::NearestDistance2(MeshRenderer& r, const glm::vec3& camPos) {
  // The squared distance from the camera to the nearest point of the mesh's world box.
  const Mesh& mesh = r.GetMesh();
  const glm::mat4 m = r.GetObject().LocalToWorld();
  const glm::vec3 centre = glm::vec3(m * glm::vec4((mesh.boundsMin + mesh.boundsMax) * 0.5f, 1.0f));
  const glm::vec3 half = (mesh.boundsMax - mesh.boundsMin) * 0.5f;
  // The absolute matrix columns, weighted by the half size, give the half size of the axis-aligned
  // world box around the turned and scaled mesh box.
  const glm::vec3 extent = glm::abs(glm::vec3(m[0])) * half.x + glm::abs(glm::vec3(m[1])) * half.y +
                           glm::abs(glm::vec3(m[2])) * half.z;
  // Axes on which the camera lies within the box count as 0, so a camera inside gets 0. With the
  // centre at the origin, an extent of (4, 30, 30) and a camera at (0, 34, -33), outside is (0, 4,
  // 3) and the result 25.
  const glm::vec3 outside = glm::max(glm::abs(camPos - centre) - extent, glm::vec3(0.0f));
  return glm::dot(outside, outside);
}

// Selects the shader variant for the material and sets its uniforms for this object. It returns
// nullptr when that program is not available, and callers then skip the draw.
const MeshProgram* MeshPass::BindMaterial(MeshRenderer& r, const Material& mat, const glm::mat4& viewProj,
                                          int extraVariant) {
  const glm::mat4 model = r.GetObject().LocalToWorld();
  const glm::mat4 mvp = viewProj * model;
  // Normals need the inverse transpose to stay perpendicular to the surface under uneven scale,
  // such as (8, 60, 60) for a road cylinder.
  const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(model));
  // When the texture has no GL id, tex is 0 and the material falls back to the untextured variant.
  const GLuint tex = mat.texture ? TextureId(*mat.texture) : 0;
  // Unlit materials pass 0 whatever their "_Specular" says, since the highlight belongs to lit
  // surfaces.
  const float specular = mat.lit ? mat.Drawn().specular : 0.0f;
  const MeshProgram* program = programs_.Use(MeshVariant(tex != 0, specular) | extraVariant);
  if (!program) return nullptr;
  const MeshProgram& mu = *program;
  glUniformMatrix4fv(mu.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix4fv(mu.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix3fv(mu.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
  glUniform4f(mu.texST, mat.tiling.x, mat.tiling.y, mat.offset.x, mat.offset.y);
  glUniform4fv(mu.color, 1, glm::value_ptr(mat.color));
  glUniform1i(mu.lit, mat.lit ? 1 : 0);
  glUniform1f(mu.specular, specular);
  glUniform1f(mu.opaque, mat.transparent ? 0.0f : 1.0f);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  return program;
}

void MeshPass::DrawMesh(MeshRenderer& r, const Material& mat, const glm::mat4& viewProj, FrameStats& stats,
                        bool opaque) {
  const Mesh& mesh = r.GetMesh();
  if (mesh.indices.empty()) return;
  // The upload has to come first, because it fills in the gpuVao and gpuIbo read below.
  UploadMesh(mesh);
  if (!BindMaterial(r, mat, viewProj, 0)) return;
  glBindVertexArray(mesh.gpuVao);
  ++stats.meshes;
  const Texture* tex = mat.texture ? mat.texture.get() : nullptr;
  // Only opaque, smoothly filtered textures take the split path; blended meshes are drawn in their
  // own index order.
  if (opaque && tex && tex->smooth && tex->Width() > 0 && tex->Height() > 0) {
    const glm::mat4 mvp = viewProj * r.GetObject().LocalToWorld();
    // The first indices in split_ are drawn with plain bilinear filtering and the others with the
    // texture's own. A result of 0 falls through to the mesh's uploaded index buffer, so nothing
    // is streamed.
    const size_t first = SplitByFirstLevel(mesh, mvp, viewport_, glm::vec4(mat.tiling, mat.offset),
                                           glm::vec2(tex->Width(), tex->Height()), split_, splitScratch_, splitRest_);
    if (first > 0) {
      // The mesh's own index buffer is part of its vertex array: put it back after.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, firstLevelIbo_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(split_.size() * sizeof(uint32_t)), split_.data(),
                   GL_STREAM_DRAW);
      glBindSampler(0, bilinear_[tex->repeat ? 1 : 0]);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(first), GL_UNSIGNED_INT, nullptr);
      glBindSampler(0, 0);
      ++stats.drawCalls;
      if (first < split_.size()) {
        // The pointer argument is a byte offset into the bound index buffer: with first at 300,
        // the second call starts at byte 1200.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(split_.size() - first), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(first * sizeof(uint32_t)));
        ++stats.drawCalls;
      }
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.gpuIbo);
      return;
    }
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
}

void MeshPass::DrawOutlines(const Camera& cam, const glm::mat4& viewProj, FrameStats& stats) {
  programs_.Forget();  // the sky's program came in between
  if (opaque_.empty()) return;
  // Made on the first frame that has something opaque. The attribute pointers record the buffer
  // bound at that moment, so finVbo_ must be bound before they are set; later frames only refill
  // the same buffer.
  if (!finVao_) {
    glGenVertexArrays(1, &finVao_);
    glGenBuffers(1, &finVbo_);
    glBindVertexArray(finVao_);
    glBindBuffer(GL_ARRAY_BUFFER, finVbo_);
    const auto attribute = [](GLuint i, GLint n, size_t offset) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(FinVertex), reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(FinVertex, position));
    attribute(1, 3, offsetof(FinVertex, normal));
    attribute(2, 2, offsetof(FinVertex, uv));
    attribute(3, 3, offsetof(FinVertex, other));
    attribute(4, 3, offsetof(FinVertex, inner));
    attribute(5, 1, offsetof(FinVertex, side));
  }
  glBindVertexArray(finVao_);
  // The GL_ARRAY_BUFFER binding is not part of the vertex array's state, so it is set again for
  // the glBufferData call below.
  glBindBuffer(GL_ARRAY_BUFFER, finVbo_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Fins are tested against the depth of the opaque surfaces but do not write their own, so a
  // half-transparent edge cannot hide what is drawn after it.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);  // a fin faces either way, as its edge turns
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const Object& eye = cam.GetObject();
  // Every mesh's fins in one buffer, then a call per mesh over its part of it.
  fins_.clear();
  finRanges_.clear();
  for (const Item& it : opaque_) {
    const Mesh& mesh = it.renderer->GetMesh();
    if (mesh.indices.empty()) continue;
    // The edge data is built once and kept on the mesh, so renderers sharing a mesh share it too.
    if (!mesh.edges) mesh.edges = std::make_shared<const MeshEdges>(BuildMeshEdges(mesh));
    const glm::mat4 toLocal = glm::inverse(it.renderer->GetObject().LocalToWorld());
    // Fins are built in the mesh's own space, so the eye is brought there. An orthographic camera
    // has one view direction for all points (w = 0, no translation), while a perspective one needs
    // its position (w = 1).
    const glm::vec3 local = cam.orthographic ? glm::vec3(toLocal * glm::vec4(-eye.Forward(), 0.0f))
                                             : glm::vec3(toLocal * glm::vec4(eye.Position(), 1.0f));
    const size_t first = fins_.size();
    AppendFins(mesh, *mesh.edges, local, cam.orthographic, facing_, fins_);
    // Meshes that added no fins get no range and so no draw call. The range points into opaque_,
    // which must not change until the loop below is done.
    if (fins_.size() > first) finRanges_.push_back({&it, first, fins_.size() - first});
  }
  if (fins_.empty()) return;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fins_.size() * sizeof(FinVertex)), fins_.data(), GL_STREAM_DRAW);
  for (const FinRange& range : finRanges_) {
    if (!BindMaterial(*range.item->renderer, *range.item->material, viewProj, kEdge)) continue;
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(range.first), static_cast<GLsizei>(range.count));
    ++stats.drawCalls;
  }
  glBindVertexArray(0);
}

void MeshPass::DrawOpaque(const Scene& scene, const Camera& cam, const glm::mat4& viewProj, glm::vec2 viewport,
                          FrameStats& stats) {
  // Used for renderers without a material. It is static because the lists keep its address after
  // this call returns.
  static const Material kDefault;
  const glm::vec3 camPos = cam.GetObject().Position();
  transparent_.clear();

  glActiveTexture(GL_TEXTURE0);
  const Light* light = Light::Of(scene);
  // Without a light the light colour is black and the ambient white; the downward direction only
  // fills the slot.
  programs_.BeginFrame(light ? glm::normalize(light->Direction()) : glm::vec3(0.0f, -1.0f, 0.0f),
                       light ? glm::vec3(light->color) * light->intensity : glm::vec3(0.0f),
                       light ? glm::vec3(light->ambientColor) : glm::vec3(1.0f), camPos, viewport);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // DrawOutlines and DrawTransparent switch depth writes off, so they must be switched on again
  // here for each frame.
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  opaque_.clear();
  LiveList<MeshRenderer>::ForScene(scene, [&](MeshRenderer& r) {
    const Material* m = r.DrawnMaterial();
    if (!m) m = &kDefault;
    if (m->transparent) {
      // Blended items are ordered by their object's origin, not by the nearest point of their box
      // as opaque ones are.
      const glm::vec3 d = r.GetObject().Position() - camPos;
      transparent_.push_back({&r, m, glm::dot(d, d)});
      return;
    }
    // Ties are common, as each box around the camera has distance 0; the stable sort below keeps
    // those in live-list order, so they do not swap places between frames.
    opaque_.push_back({&r, m, NearestDistance2(r, camPos)});
  });
  // Nearest first: a pixel that something nearer already covers fails the depth test before
  // its shading (the kerbs before the drum under them, the ball and the boxes before the road).
  std::stable_sort(opaque_.begin(), opaque_.end(),
                   [](const Item& a, const Item& b) { return a.distance2 < b.distance2; });
  // DrawMesh reads this when it splits triangles by mipmap level, so it is set before the loop.
  viewport_ = viewport;
  for (const Item& it : opaque_) DrawMesh(*it.renderer, *it.material, viewProj, stats, true);
}

void MeshPass::DrawTransparent(const glm::mat4& viewProj, FrameStats& stats) {
  programs_.Forget();
  // Done before the early return, so the pointers to this frame's renderers are dropped even when
  // nothing is transparent.
  opaque_.clear();
  if (transparent_.empty()) return;
  // Blending mixes each surface with what is already on screen, so farther ones must be there
  // first.
  std::sort(transparent_.begin(), transparent_.end(),
            [](const Item& a, const Item& b) { return a.distance2 > b.distance2; });
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Overlapping transparent surfaces must not reject each other by depth; they are still hidden
  // behind opaque ones.
  glDepthMask(GL_FALSE);
  for (const Item& it : transparent_) DrawMesh(*it.renderer, *it.material, viewProj, stats);
  transparent_.clear();
}

}  // namespace eng::render_detail
