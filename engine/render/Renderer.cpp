// The renderer's public face: it owns the passes and runs them in order each frame. The work
// itself lives beside it: Shaders (sources, programs), GpuUpload (meshes and textures on first
// use), RenderTarget (target, read-back, present), MeshPass, SkyPass, BillboardPass, FrameTimer.
#include "engine/render/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include <stb_image_write.h>

#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "engine/render/BillboardPass.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameTimer.h"
#include "engine/render/GpuUpload.h"
#include "engine/render/LiveList.h"
#include "engine/render/MeshPass.h"
#include "engine/render/OccluderPass.h"
#include "engine/render/RasterThreads.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ScaledScene.h"
#include "engine/render/SkyPass.h"

namespace eng {

using namespace render_detail;

namespace {
// Moves each corner of each quad (four clip-space corners) towards the quad's middle by inset.
void InsetQuads(std::vector<glm::vec2>& quads, glm::vec2 inset) {
  for (size_t q = 0; q + 4 <= quads.size(); q += 4) {
    const glm::vec2 mid = (quads[q] + quads[q + 1] + quads[q + 2] + quads[q + 3]) * 0.25f;
    for (size_t i = q; i < q + 4; ++i) {
      const glm::vec2 toMid = mid - quads[i];
      quads[i] += glm::sign(toMid) * glm::min(glm::abs(toMid), inset);
    }
  }
}
}  // namespace

struct Renderer::Impl {
  bool ready = false;
  RenderTarget target;
  MeshPass meshes;
  SkyPass sky;
  BillboardPass billboards;
  FrameTimer timer;
  struct PassEntry {
    int id = 0;
    Pass pass;
    Occluders occluders;
  };
  std::vector<PassEntry> passes;
  OccluderPass occluders;
  ScaledScene scaled;
  float sceneScale = 1.0f;
  std::vector<glm::vec2> occluderQuads;
  int nextPassId = 1;
  FrameStats stats;
  uint64_t frames = 0;

  /// Every program the frame can use, drawn once in each state it is used in, into one
  /// scissored pixel that the frame then covers: a software rasteriser compiles its code for a
  /// program and state on first use (tens of milliseconds), so this happens on the second
  /// frame (the logo) instead of mid-run (the first particles, the first glossy ball).
  /// The scene's own target (below full scale) has another colour format than the frame's
  /// framebuffer, so the programs are compiled for both, and the stretch between them.
  void WarmUp(bool scaledNow) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    WarmPasses();
    if (!scaledNow && scaled.Bind(16, 16)) WarmPasses();
    target.Bind2D();
    glEnable(GL_SCISSOR_TEST);
    if (scaledNow) WarmPasses();
    if (scaled.Width() > 0) scaled.WarmUp();
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (scaledNow) scaled.Bind(scaled.Width(), scaled.Height());
  }
  void WarmPasses() {
    meshes.WarmUp();
    sky.WarmUp();
    billboards.WarmUp();
    occluders.WarmUp();
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(int width, int height) {
  Shutdown();
  Impl& s = *impl_;
  NewGpuGeneration();
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) {
    log::Error("renderer: no current GL context (create the window first)");
    return false;
  }
  log::Info("renderer: {} on {}", reinterpret_cast<const char*>(version),
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  SpreadRasteriserThreads();
  s.timer.Init();
  s.frames = 0;
  if (!s.meshes.Init() || !s.sky.Init() || !s.billboards.Init() || !s.occluders.Init() || !s.scaled.Init() ||
      !s.target.Init(width, height)) {
    Shutdown();
    return false;
  }
  s.ready = true;
  return true;
}

void Renderer::Shutdown() {
  Impl& s = *impl_;
  // Nothing made (never initialised, or shut down already): no GL calls without a context.
  if (!s.ready && !s.meshes.Ready() && !s.target.Made()) return;
  s.target.Shutdown();
  s.meshes.Shutdown();
  s.sky.Shutdown();
  s.billboards.Shutdown();
  s.occluders.Shutdown();
  s.scaled.Shutdown();
  s.ready = false;
}

bool Renderer::Ready() const { return impl_->ready; }

void Renderer::Resize(int width, int height) {
  Impl& s = *impl_;
  if (!s.ready || width <= 0 || height <= 0 || (width == s.target.Width() && height == s.target.Height())) return;
  log::Info("renderer: render target {}x{} -> {}x{}", s.target.Width(), s.target.Height(), width, height);
  if (!s.target.Resize(width, height)) s.ready = false;
}

void Renderer::SetSceneScale(float scale) {
  const float next = std::clamp(scale, 0.25f, 1.0f);
  if (next != impl_->sceneScale)
    log::Info("renderer: the scene is drawn at {:.0f} % of {}x{}", next * 100.0f, Width(), Height());
  impl_->sceneScale = next;
}

float Renderer::SceneScale() const { return impl_->sceneScale; }

int Renderer::Width() const { return impl_->target.Width(); }
int Renderer::Height() const { return impl_->target.Height(); }

void Renderer::DrawScene(Scene& scene) {
  Impl& s = *impl_;
  if (!s.ready) return;
  s.stats = {};
  if (s.timer.On()) s.timer.Start();
  BuryDeadTextures();
  if (!s.target.BeginFrame()) {
    s.ready = false;
    return;
  }
  const int fullWidth = s.target.Width(), fullHeight = s.target.Height();
  // Below full scale the scene goes into a smaller target of its own, stretched over the frame
  // before the passes (the UI) draw at full size.
  const bool scaled = s.sceneScale < 1.0f &&
                      s.scaled.Bind(ScaledScene::Scaled(fullWidth, s.sceneScale), ScaledScene::Scaled(fullHeight, s.sceneScale));
  if (!scaled && s.scaled.Width() > 0) s.scaled.Free();
  if (s.frames++ == 1) s.WarmUp(scaled);
  glDepthMask(GL_TRUE);
  const int width = scaled ? s.scaled.Width() : fullWidth, height = scaled ? s.scaled.Height() : fullHeight;

  Camera* cam = Camera::Main(scene);
  if (!cam) LiveList<Camera>::ForScene(scene, [&](Camera& c) { if (!cam) cam = &c; });
  if (!cam) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const glm::mat4 viewProj = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
    // The sky covers every pixel that nothing else does, so only a solid background needs the
    // colour cleared, or a sky whose flat part below the horizon the clear can paint.
    const bool sky = cam->clearFlags == CameraClearFlags::Skybox;
    const SkyPlan plan = sky ? SkyPass::Plan(*cam, aspect, height) : SkyPlan{};
    const glm::vec4 bg = sky ? plan.clearColor : cam->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(sky && !plan.flatByClear ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.occluderQuads.clear();
    for (auto& p : s.passes)
      if (p.occluders) p.occluders(fullWidth, fullHeight, s.occluderQuads);
    // Stretched, a scene pixel at a quad's edge is read into the full-size pixels beside it,
    // outside what the pass covers: the quads give up two scene pixels on each side.
    if (scaled) InsetQuads(s.occluderQuads, glm::vec2(4.0f / width, 4.0f / height));
    s.occluders.Draw(s.occluderQuads);
    s.meshes.DrawOpaque(scene, *cam, viewProj, glm::vec2(width, height), s.stats);
    if (sky) s.sky.Draw(plan, width, height, s.stats);
    s.meshes.DrawOutlines(*cam, viewProj, s.stats);
    s.meshes.DrawTransparent(viewProj, s.stats);
    s.billboards.Draw(scene, *cam, viewProj, s.stats);
  }
  if (scaled) {
    s.target.Bind2D();
    s.scaled.Stretch();
  }
  for (auto& p : s.passes) {
    s.target.Bind2D();
    p.pass(fullWidth, fullHeight);
  }
  s.target.Bind2D();
}

int Renderer::AddPass(Pass pass, Occluders occluders) {
  const int id = impl_->nextPassId++;
  impl_->passes.push_back({id, std::move(pass), std::move(occluders)});
  return id;
}

void Renderer::RemovePass(int id) {
  auto& p = impl_->passes;
  p.erase(std::remove_if(p.begin(), p.end(), [id](const auto& e) { return e.id == id; }), p.end());
}

void Renderer::BindTarget() {
  if (impl_->ready) impl_->target.Bind2D();
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba) const {
  return impl_->ready && impl_->target.ReadPixels(rgba);
}

bool Renderer::Screenshot(const std::string& path) const {
  std::vector<uint8_t> px;
  if (!ReadPixels(px)) {
    log::Error("screenshot {}: nothing to read (renderer not ready or GL error)", path);
    return false;
  }
  const int w = Width(), h = Height();
  if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
    log::Error("screenshot {}: could not write the file", path);
    return false;
  }
  log::Info("screenshot {} ({}x{})", path, w, h);
  return true;
}

void Renderer::Present(glm::ivec2 drawableSize, glm::ivec4 viewport) {
  Impl& s = *impl_;
  if (!s.ready) return;
  s.target.Present(drawableSize, viewport);
  if (s.timer.On()) s.timer.Finish(s.stats);
}

const FrameStats& Renderer::Stats() const { return impl_->stats; }

}  // namespace eng
