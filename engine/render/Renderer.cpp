// The GLES 3.0 renderer. Sections:
//   1. shaders        the three programs (lit/unlit mesh, sky, billboard)
//   2. GL helpers     compiling, uploading meshes and textures on first use
//   3. target         the off-screen colour + depth target of the render resolution
//   4. scene pass     opaque, sky, transparent, billboards (sprites and particles)
//   5. output         passes, read-back, screenshots, present
#include "engine/render/Renderer.h"

#include "engine/render/GlProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>
#include <time.h>

#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuGraveyard.h"
#include "engine/render/Light.h"
#include "engine/render/LiveList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Sky.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace eng {

using render_detail::LiveList;

namespace {

// ---------------------------------------------------------------------------------------------
// 1. Shaders
// ---------------------------------------------------------------------------------------------

// Diffuse light is worked out per vertex (big flat faces, a software rasteriser: the pixels
// are what costs); only glossy materials pay for a per-pixel highlight. The program comes in
// variants (TEXTURED, SPECULAR) so that a pixel does no work its material does not need: no
// texture fetch for a plain colour, no normal and position to interpolate without a highlight.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec4 uTexST;
uniform int uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
#if TEXTURED
out vec2 vUv;
#endif
#if SPECULAR
out vec3 vNormal;
out vec3 vWorld;
#endif
out vec3 vLight;
void main() {
  vec3 normal = normalize(uNormalMat * aNormal);
#if SPECULAR
  vWorld = (uModel * vec4(aPos, 1.0)).xyz;
  vNormal = normal;
#endif
#if TEXTURED
  vUv = aUv * uTexST.xy + uTexST.zw;
#endif
  vLight = uLit == 1 ? uAmbient + uLightColor * max(dot(normal, -uLightDir), 0.0) : vec3(1.0);
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

const char* kMeshFs = R"(
precision highp float;
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
#if SPECULAR
in vec3 vNormal;
in vec3 vWorld;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uCameraPos;
uniform float uSpecular;
#endif
in vec3 vLight;
uniform vec4 uColor;
uniform float uOpaque;
out vec4 oColor;
void main() {
#if TEXTURED
  vec4 base = uColor * texture(uTex, vUv);
#else
  vec4 base = uColor;
#endif
  vec3 c = base.rgb * vLight;
#if SPECULAR
  vec3 n = normalize(vNormal);
  vec3 h = normalize(normalize(uCameraPos - vWorld) - uLightDir);
  c += uLightColor * (pow(max(dot(n, h), 0.0), 48.0) * uSpecular);
#endif
  oColor = vec4(c, mix(base.a, 1.0, uOpaque));
}
)";

constexpr int kTextured = 1, kSpecular = 2, kMeshVariants = 4;

// A triangle over the whole screen at the far plane. The view ray's direction is linear across
// the screen, so it is worked out at the corners and interpolated: uRayX/uRayY are the world
// vectors from the centre ray to the right and top edges, uRayZ the centre ray (for an
// orthographic camera uRayX/uRayY are zero: every ray is the forward axis).
const char* kSkyVs = R"(#version 300 es
uniform vec3 uRayX;
uniform vec3 uRayY;
uniform vec3 uRayZ;
out vec3 vDir;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vDir = uRayZ + uRayX * p.x + uRayY * p.y;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 300 es
precision highp float;
in vec3 vDir;
uniform vec3 uColor1;
uniform vec3 uColor2;
uniform float uExponent;
uniform float uIntensity;
out vec4 oColor;
void main() {
  float t = pow(clamp(normalize(vDir).y, 0.0, 1.0), uExponent);
  oColor = vec4(mix(uColor1, uColor2, t) * uIntensity, 1.0);
}
)";

// The sky where every view ray points below the horizon: the gradient is _Color1 there.
const char* kSkyFlatFs = R"(#version 300 es
precision highp float;
uniform vec3 uColor1;
uniform float uIntensity;
out vec4 oColor;
void main() { oColor = vec4(uColor1 * uIntensity, 1.0); }
)";

const char* kBillboardVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kBillboardFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";


// ---------------------------------------------------------------------------------------------
// 2. GL helpers
// ---------------------------------------------------------------------------------------------

// Bumped by every Init: GPU ids stored in meshes and textures belong to one context.
uint64_t g_generation = 0;

GLuint LinkProgram(const char* vs, const char* fs, const char* name, const std::string& defines = {}) {
  // A body without its own #version line gets one, then the variant's defines.
  const auto source = [&](const char* body) {
    return std::strncmp(body, "#version", 8) == 0 ? std::string(body) : "#version 300 es\n" + defines + body;
  };
  std::string error;
  const GLuint p = BuildGlProgram(source(vs), source(fs), name, error);
  if (!p) log::Error("renderer: {}", error);
  return p;
}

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

GLuint MakeGlTexture(int w, int h, const uint8_t* rgba, bool repeat, bool smooth) {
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

/// The texture's GL id, uploaded on first use; 0 when its pixels are gone.
GLuint TextureId(const Texture& t) {
  if (t.gpuGeneration == g_generation && t.gpuId) return t.gpuId;
  const auto& px = t.Pixels();
  if (px.empty()) return 0;
  t.gpuId = MakeGlTexture(t.Width(), t.Height(), px.data(), t.repeat, t.smooth);
  t.gpuGeneration = g_generation;
  // The GPU has it now; a file texture can be decoded again if a new context needs it.
  t.DropPixels();
  return t.gpuId;
}

std::vector<uint8_t> SoftDot(int n) {
  std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = (x + 0.5f) / n * 2.0f - 1.0f, dy = (y + 0.5f) / n * 2.0f - 1.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
      uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(255.0f * a * a * (3.0f - 2.0f * a)));
    }
  return px;
}

struct BillboardVertex {
  glm::vec3 position;
  glm::vec2 uv;
  uint8_t color[4];
};

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

constexpr int kMaxBillboards = 8192;

}  // namespace

// ---------------------------------------------------------------------------------------------
// 3. Target
// ---------------------------------------------------------------------------------------------

struct Renderer::Impl {
  bool ready = false;
  int width = 0, height = 0;
  // SPINDREL_FRAME_TIMES=1: every Present finishes the frame (glFinish) and logs how long the
  // draw took from DrawScene on, and the time since the previous frame's (bench/menu_bench.sh).
  bool logFrameTimes = false;
  uint64_t frameNumber = 0;
  std::chrono::steady_clock::time_point drawStart{}, lastDrawStart{};
  double drawStartCpu = 0.0;
  GLuint fbo = 0, colorTex = 0, depthRb = 0;
  // Where this frame is drawn: the target, or the default framebuffer (0) itself when the
  // picture fills it one to one and it has a depth buffer of its own (the off-screen surface
  // has one, a visible window does not); that saves a full-screen copy every frame.
  GLuint drawFbo = 0;
  bool defaultHasDepth = false;
  glm::ivec2 directSize{0};  // drawable size the last Present filled one to one, else 0 x 0

  GLuint skyProg = 0, skyFlatProg = 0, billboardProg = 0;
  GLint flatColor1 = -1, flatIntensity = -1;
  // Mesh variants are linked on first use (a launch pays only for what its first frame draws).
  struct MeshProgram {
    GLuint id = 0;
    bool failed = false;
    GLint mvp, model, normalMat, texST, tex, color, lit, lightDir, lightColor, ambient, cameraPos, specular, opaque;
  };
  MeshProgram meshProgs[kMeshVariants];
  GLuint usedProgram = 0;
  // The frame's light and camera, for every variant (one linked mid-frame gets them too).
  glm::vec3 frameLightDir{0.0f}, frameLightColor{0.0f}, frameAmbient{0.0f}, frameCameraPos{0.0f};
  struct {
    GLint rayX, rayY, rayZ, color1, color2, exponent, intensity;
  } su{};
  GLint bbViewProj = -1, bbTex = -1;

  GLuint emptyVao = 0;  // the full-screen triangle needs no attributes
  GLuint bbVao = 0, bbVbo = 0, bbIbo = 0;
  GLuint whiteTex = 0, dotTex = 0;

  std::vector<std::pair<int, Pass>> passes;
  int nextPassId = 1;
  FrameStats stats;
  std::vector<BillboardVertex> bbVerts;
  struct MeshItem {
    MeshRenderer* renderer;
    const Material* material;
    float distance2;
  };
  std::vector<MeshItem> transparent;

  bool MakeTarget(int w, int h) {
    FreeTarget();
    width = w;
    height = h;
    glGenTextures(1, &colorTex);
    glBindTexture(GL_TEXTURE_2D, colorTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      log::Error("renderer: the {}x{} render target is incomplete (status 0x{:x})", w, h, status);
      return false;
    }
    drawFbo = fbo;
    return true;
  }

  void FreeTarget() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colorTex) glDeleteTextures(1, &colorTex);
    if (depthRb) glDeleteRenderbuffers(1, &depthRb);
    fbo = colorTex = depthRb = drawFbo = 0;
  }

  void BindTarget2D() const {
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(0);
    glBindVertexArray(0);
  }

  /// CPU time of the whole process (every rasteriser thread), milliseconds.
  static double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  }

  void StartFrameTime() {
    lastDrawStart = drawStart;
    drawStart = std::chrono::steady_clock::now();
    drawStartCpu = CpuMs();
  }

  void LogFrameTime() {
    using Ms = std::chrono::duration<double, std::milli>;
    glFinish();  // the rasteriser works behind the calls; the frame is drawn only once it is done
    const auto now = std::chrono::steady_clock::now();
    const double draw = Ms(now - drawStart).count();
    const double since = lastDrawStart == std::chrono::steady_clock::time_point{} ? 0.0 : Ms(drawStart - lastDrawStart).count();
    log::Info("frame {} drawn in {:.3f} ms ({:.3f} ms since the previous frame began, {:.3f} ms of CPU); {} draw calls, "
              "{} meshes, {} sprites, {} particles",
              frameNumber++, draw, since, CpuMs() - drawStartCpu, stats.drawCalls, stats.meshes, stats.sprites,
              stats.particles);
  }

  /// The default framebuffer can take the scene itself: single-sampled, with depth.
  static bool DefaultFramebufferHasDepth() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint type = GL_NONE, bits = 0, samples = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_NONE)
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
    glGetIntegerv(GL_SAMPLES, &samples);
    while (glGetError() != GL_NO_ERROR) {
    }
    return type != GL_NONE && bits >= 24 && samples == 0;
  }

  void BuryDeadTextures() {
    auto& dead = render_detail::DeadTextures();
    for (const auto& d : dead)
      if (d.generation == g_generation) glDeleteTextures(1, &d.id);
    dead.clear();
  }

  // -------------------------------------------------------------------------------------------
  // 4. Scene pass
  // -------------------------------------------------------------------------------------------

  /// The rows (bottom-up, [first, end)) in which every view ray points below the horizon, so
  /// the gradient is flat _Color1 there: a contiguous run at the bottom or the top of the
  /// picture, or none. dir.y = a + b x + c y over the screen (x, y in -1..1).
  static glm::ivec2 RowsBelowHorizon(double a, double b, double c, int rows) {
    // A margin far above the rounding of the interpolated ray, so no pixel is put on the wrong
    // side.
    const double margin = 1e-4 * (std::abs(a) + std::abs(b) + std::abs(c)) + 1e-7;
    int first = rows, end = 0;
    for (int j = 0; j < rows; ++j) {
      const double y = (2.0 * j + 1.0) / rows - 1.0;
      if (a + std::abs(b) + c * y < -margin) {
        first = std::min(first, j);
        end = j + 1;
      }
    }
    return first < end ? glm::ivec2(first, end) : glm::ivec2(0, 0);
  }

  /// How this frame's sky is drawn: its rays, colours, and the rows it is flat in.
  struct SkyPlan {
    glm::vec3 rx{0.0f}, ry{0.0f}, rz{0.0f};
    glm::vec4 c1{0.0f};
    float exponent = 1.0f, intensity = 1.0f;
    glm::ivec2 flat{0, 0};  // rows wholly below the horizon, [first, end)
    bool flatByClear = false;  // the flat colour comes from the clear, exactly
    glm::vec4 clearColor{0.0f};
  };

  /// The 8-bit value the rasteriser stores for a shader's output f (its own rounding), or -1
  /// when f * 255 is too near a rounding tie to be sure.
  static int StoredByte(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    const float scaled = f * 255.0f;
    if (std::abs(scaled - std::floor(scaled) - 0.5f) < 0.01f) return -1;
    return static_cast<int>(std::lround(scaled));
  }

  SkyPlan PlanSky(const Camera& cam, float aspect) const {
    SkyPlan p;
    const Material& sky = Sky::GetMaterial();
    const Object& o = cam.GetObject();
    const float ty = cam.orthographic ? 0.0f : std::tan(glm::radians(cam.fieldOfView) * 0.5f);
    p.rx = o.Right() * (ty * aspect);
    p.ry = o.Up() * ty;
    p.rz = o.Forward();
    p.c1 = sky.GetColor("_Color1", {0.75f, 0.85f, 0.95f, 1.0f});
    p.exponent = std::max(sky.GetFloat("_Exponent", 1.0f), 0.001f);
    p.intensity = sky.GetFloat("_Intensity", 1.0f);
    // pow(0, e) is 0 only to within rounding for a tiny e; keep those skies whole.
    if (p.exponent >= 0.5f) p.flat = RowsBelowHorizon(p.rz.y, p.rx.y, p.ry.y, height);
    if (p.flat.y > p.flat.x) {
      // The flat colour as the shader makes it (one multiply), then as the stored bytes; a
      // clear to exactly those bytes costs next to nothing.
      p.flatByClear = true;
      for (int i = 0; i < 3; ++i) {
        const int b = StoredByte(p.c1[i] * p.intensity);
        p.flatByClear = p.flatByClear && b >= 0;
        p.clearColor[i] = static_cast<float>(b) / 255.0f;
      }
      p.clearColor.a = 1.0f;
    }
    return p;
  }

  /// After the opaque surfaces, at the far plane with the depth test on: only the pixels that
  /// nothing covers pay for the gradient. Rows wholly below the horizon are flat _Color1: the
  /// clear already put it there, or a cheaper program draws it (the same triangle, so the same
  /// pixels).
  void DrawSky(const SkyPlan& p) {
    const Material& sky = Sky::GetMaterial();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glm::ivec2 gradient{0, height};
    if (p.flat.y > p.flat.x) {
      glEnable(GL_SCISSOR_TEST);
      if (!p.flatByClear) {
        glUseProgram(skyFlatProg);
        glUniform3f(flatColor1, p.c1.r, p.c1.g, p.c1.b);
        glUniform1f(flatIntensity, p.intensity);
        glScissor(0, p.flat.x, width, p.flat.y - p.flat.x);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
      }
      gradient = p.flat.x == 0 ? glm::ivec2(p.flat.y, height) : glm::ivec2(0, p.flat.x);
      glScissor(0, gradient.x, width, gradient.y - gradient.x);
    }
    if (gradient.y > gradient.x) DrawSkyGradient(sky, p.rx, p.ry, p.rz, p.c1, p.exponent, p.intensity);
    glDisable(GL_SCISSOR_TEST);
  }

  void DrawSkyGradient(const Material& sky, const glm::vec3& rx, const glm::vec3& ry, const glm::vec3& rz,
                       const glm::vec4& c1, float exponent, float intensity) {
    glUseProgram(skyProg);
    glUniform3f(su.rayX, rx.x, rx.y, rx.z);
    glUniform3f(su.rayY, ry.x, ry.y, ry.z);
    glUniform3f(su.rayZ, rz.x, rz.y, rz.z);
    const glm::vec4 c2 = sky.GetColor("_Color2", glm::vec4(c1));
    glUniform3f(su.color1, c1.r, c1.g, c1.b);
    glUniform3f(su.color2, c2.r, c2.g, c2.b);
    glUniform1f(su.exponent, exponent);
    glUniform1f(su.intensity, intensity);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }

  bool LinkMeshProgram(int variant) {
    MeshProgram& mu = meshProgs[variant];
    const std::string defines = std::string("#define TEXTURED ") + ((variant & kTextured) ? "1" : "0") +
                                "\n#define SPECULAR " + ((variant & kSpecular) ? "1" : "0") + "\n";
    mu.id = LinkProgram(kMeshVs, kMeshFs, "mesh", defines);
    mu.failed = mu.id == 0;
    if (mu.failed) return false;
    const GLuint mp = mu.id;
    mu.mvp = glGetUniformLocation(mp, "uMvp");
    mu.model = glGetUniformLocation(mp, "uModel");
    mu.normalMat = glGetUniformLocation(mp, "uNormalMat");
    mu.texST = glGetUniformLocation(mp, "uTexST");
    mu.tex = glGetUniformLocation(mp, "uTex");
    mu.color = glGetUniformLocation(mp, "uColor");
    mu.lit = glGetUniformLocation(mp, "uLit");
    mu.lightDir = glGetUniformLocation(mp, "uLightDir");
    mu.lightColor = glGetUniformLocation(mp, "uLightColor");
    mu.ambient = glGetUniformLocation(mp, "uAmbient");
    mu.cameraPos = glGetUniformLocation(mp, "uCameraPos");
    mu.specular = glGetUniformLocation(mp, "uSpecular");
    mu.opaque = glGetUniformLocation(mp, "uOpaque");
    return true;
  }

  void SetFrameUniforms(const MeshProgram& mu) {
    glUseProgram(mu.id);
    usedProgram = mu.id;
    glUniform1i(mu.tex, 0);
    glUniform3fv(mu.lightDir, 1, glm::value_ptr(frameLightDir));
    glUniform3fv(mu.lightColor, 1, glm::value_ptr(frameLightColor));
    glUniform3fv(mu.ambient, 1, glm::value_ptr(frameAmbient));
    glUniform3fv(mu.cameraPos, 1, glm::value_ptr(frameCameraPos));
  }

  /// The variant in use, linked (and given the frame's uniforms) on first use; nullptr when it
  /// does not link (logged once).
  const MeshProgram* UseMeshProgram(int variant) {
    MeshProgram& mu = meshProgs[variant];
    if (!mu.id) {
      if (mu.failed || !LinkMeshProgram(variant)) return nullptr;
      SetFrameUniforms(mu);
    }
    if (usedProgram != mu.id) {
      glUseProgram(mu.id);
      usedProgram = mu.id;
    }
    return &mu;
  }

  void DrawMesh(MeshRenderer& r, const Material& mat, const glm::mat4& viewProj) {
    const Mesh& mesh = r.GetMesh();
    if (mesh.indices.empty()) return;
    UploadMesh(mesh);
    const glm::mat4 model = r.GetObject().LocalToWorld();
    const glm::mat4 mvp = viewProj * model;
    const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(model));
    const GLuint tex = mat.texture ? TextureId(*mat.texture) : 0;
    const float specular = mat.lit ? mat.GetFloat("_Specular", 0.0f) : 0.0f;
    const MeshProgram* program = UseMeshProgram((tex ? kTextured : 0) | (specular > 0.0f ? kSpecular : 0));
    if (!program) return;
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
    glBindVertexArray(mesh.gpuVao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    ++stats.meshes;
  }

  /// Opaque surfaces in the order they came on; transparent ones are kept for later.
  void DrawOpaque(const Scene& scene, const Camera& cam, const glm::mat4& viewProj) {
    static const Material kDefault;
    const glm::vec3 camPos = cam.GetObject().Position();
    transparent.clear();

    glActiveTexture(GL_TEXTURE0);
    const Light* light = Light::Of(scene);
    frameLightDir = light ? glm::normalize(light->Direction()) : glm::vec3(0.0f, -1.0f, 0.0f);
    frameLightColor = light ? glm::vec3(light->color) * light->intensity : glm::vec3(0.0f);
    frameAmbient = light ? glm::vec3(light->ambientColor) : glm::vec3(1.0f);
    frameCameraPos = camPos;
    // The frame's light and camera go to every linked variant (a variant ignores what it lacks).
    for (const MeshProgram& mu : meshProgs)
      if (mu.id) SetFrameUniforms(mu);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    LiveList<MeshRenderer>::ForScene(scene, [&](MeshRenderer& r) {
      const Material* m = r.DrawnMaterial();
      if (!m) m = &kDefault;
      if (m->transparent) {
        const glm::vec3 d = r.GetObject().Position() - camPos;
        transparent.push_back({&r, m, glm::dot(d, d)});
        return;
      }
      DrawMesh(r, *m, viewProj);
    });
  }

  /// Transparent surfaces, farthest first, blended over what is there.
  void DrawTransparent(const glm::mat4& viewProj) {
    if (transparent.empty()) return;
    std::sort(transparent.begin(), transparent.end(),
              [](const MeshItem& a, const MeshItem& b) { return a.distance2 > b.distance2; });
    usedProgram = 0;  // the sky's program came in between
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const MeshItem& it : transparent) DrawMesh(*it.renderer, *it.material, viewProj);
    transparent.clear();
  }

  struct BillboardItem {
    float distance2;
    const SpriteRenderer* sprite;
    const ParticleEffect* effect;
  };

  void Quad(const glm::vec3& c, const glm::vec3& right, const glm::vec3& up, const glm::vec4& color) {
    BillboardVertex v[4];
    const uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    v[0] = {c - right - up, {0, 0}, {}};
    v[1] = {c + right - up, {1, 0}, {}};
    v[2] = {c + right + up, {1, 1}, {}};
    v[3] = {c - right + up, {0, 1}, {}};
    for (auto& x : v) std::memcpy(x.color, rgba, 4);
    bbVerts.insert(bbVerts.end(), v, v + 4);
  }

  void FlushBillboards(GLuint tex, bool additive) {
    if (bbVerts.empty()) return;
    const size_t quads = std::min<size_t>(bbVerts.size() / 4, kMaxBillboards);
    if (additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindBuffer(GL_ARRAY_BUFFER, bbVbo);
    // Orphan the old store so the driver need not wait for the previous draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxBillboards * 4 * sizeof(BillboardVertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quads * 4 * sizeof(BillboardVertex)), bbVerts.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_SHORT, nullptr);
    ++stats.drawCalls;
    bbVerts.clear();
  }

  void DrawBillboards(const Scene& scene, const Camera& cam, const glm::mat4& viewProj) {
    const glm::vec3 camPos = cam.GetObject().Position();
    const glm::vec3 camRight = cam.GetObject().Right(), camUp = cam.GetObject().Up();
    std::vector<BillboardItem> items;
    LiveList<SpriteRenderer>::ForScene(scene, [&](SpriteRenderer& s) {
      const glm::vec3 d = s.GetObject().Position() - camPos;
      items.push_back({glm::dot(d, d), &s, nullptr});
    });
    LiveList<ParticleEffect>::ForScene(scene, [&](ParticleEffect& e) {
      if (e.Particles().empty()) return;
      const glm::vec3 d = e.GetObject().Position() - camPos;
      items.push_back({glm::dot(d, d), nullptr, &e});
    });
    if (items.empty()) return;
    std::stable_sort(items.begin(), items.end(),
                     [](const BillboardItem& a, const BillboardItem& b) { return a.distance2 > b.distance2; });

    glUseProgram(billboardProg);
    glUniformMatrix4fv(bbViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(bbTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBindVertexArray(bbVao);

    GLuint batchTex = 0;
    bool batchAdditive = false;
    for (const BillboardItem& it : items) {
      GLuint tex = 0;
      bool additive = false;
      if (it.sprite) {
        tex = it.sprite->texture ? TextureId(*it.sprite->texture.Get()) : 0;
        if (!tex) tex = whiteTex;
      } else {
        tex = it.effect->texture ? TextureId(*it.effect->texture.Get()) : 0;
        if (!tex) tex = dotTex;
        additive = it.effect->additive;
      }
      if (!bbVerts.empty() && (tex != batchTex || additive != batchAdditive)) FlushBillboards(batchTex, batchAdditive);
      batchTex = tex;
      batchAdditive = additive;
      if (it.sprite) {
        const Object& o = it.sprite->GetObject();
        const glm::vec3 scale = o.LossyScale();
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
          const float s = p.size * glm::mix(1.0f, e.endSize, t) * 0.5f;
          const glm::vec3 c = e.worldSpace ? p.position : glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
          Quad(c, camRight * s, camUp * s, glm::mix(e.startColor, e.endColor, t));
          ++stats.particles;
          if (bbVerts.size() / 4 >= static_cast<size_t>(kMaxBillboards)) FlushBillboards(batchTex, batchAdditive);
        }
      }
      if (bbVerts.size() / 4 >= static_cast<size_t>(kMaxBillboards)) FlushBillboards(batchTex, batchAdditive);
    }
    FlushBillboards(batchTex, batchAdditive);
  }
};

// ---------------------------------------------------------------------------------------------
// 5. Output and the public face
// ---------------------------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(int width, int height) {
  Shutdown();
  Impl& s = *impl_;
  ++g_generation;
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) {
    log::Error("renderer: no current GL context (create the window first)");
    return false;
  }
  log::Info("renderer: {} on {}", reinterpret_cast<const char*>(version),
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  const char* times = std::getenv("SPINDREL_FRAME_TIMES");
  s.logFrameTimes = times && *times && std::strcmp(times, "0") != 0;

  // The plain variant now, so that a shader that does not compile shows at start-up.
  const bool linked = s.LinkMeshProgram(0);
  s.skyProg = LinkProgram(kSkyVs, kSkyFs, "sky");
  s.skyFlatProg = LinkProgram(kSkyVs, kSkyFlatFs, "flat sky");
  s.billboardProg = LinkProgram(kBillboardVs, kBillboardFs, "billboard");
  if (!linked || !s.skyProg || !s.skyFlatProg || !s.billboardProg) {
    Shutdown();
    return false;
  }
  s.su.rayX = glGetUniformLocation(s.skyProg, "uRayX");
  s.su.rayY = glGetUniformLocation(s.skyProg, "uRayY");
  s.su.rayZ = glGetUniformLocation(s.skyProg, "uRayZ");
  s.su.color1 = glGetUniformLocation(s.skyProg, "uColor1");
  s.su.color2 = glGetUniformLocation(s.skyProg, "uColor2");
  s.su.exponent = glGetUniformLocation(s.skyProg, "uExponent");
  s.su.intensity = glGetUniformLocation(s.skyProg, "uIntensity");
  s.flatColor1 = glGetUniformLocation(s.skyFlatProg, "uColor1");
  s.flatIntensity = glGetUniformLocation(s.skyFlatProg, "uIntensity");
  s.bbViewProj = glGetUniformLocation(s.billboardProg, "uViewProj");
  s.bbTex = glGetUniformLocation(s.billboardProg, "uTex");

  glGenVertexArrays(1, &s.emptyVao);
  // Billboards: a streamed vertex buffer and a fixed index buffer of quads.
  glGenVertexArrays(1, &s.bbVao);
  glGenBuffers(1, &s.bbVbo);
  glGenBuffers(1, &s.bbIbo);
  glBindVertexArray(s.bbVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.bbVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxBillboards * 4 * sizeof(BillboardVertex)), nullptr,
               GL_STREAM_DRAW);
  std::vector<uint16_t> idx;
  idx.reserve(kMaxBillboards * 6);
  for (int q = 0; q < kMaxBillboards; ++q) {
    const uint16_t b = static_cast<uint16_t>(q * 4);
    idx.insert(idx.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                           static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.bbIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                        reinterpret_cast<void*>(offsetof(BillboardVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                        reinterpret_cast<void*>(offsetof(BillboardVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BillboardVertex),
                        reinterpret_cast<void*>(offsetof(BillboardVertex, color)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  s.whiteTex = MakeGlTexture(1, 1, white, true, false);
  const auto dot = SoftDot(64);
  s.dotTex = MakeGlTexture(64, 64, dot.data(), false, true);

  if (!s.MakeTarget(width, height)) {
    Shutdown();
    return false;
  }
  s.defaultHasDepth = Impl::DefaultFramebufferHasDepth();
  // A fresh context's viewport is its surface's size: when that is the render size, the first
  // frame can go straight in already (its shaders are then compiled once, for that framebuffer).
  // Present corrects the guess from the next frame on.
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  s.directSize = s.defaultHasDepth && vp[0] == 0 && vp[1] == 0 ? glm::ivec2(vp[2], vp[3]) : glm::ivec2(0);
  s.ready = true;
  return true;
}

void Renderer::Shutdown() {
  Impl& s = *impl_;
  bool anyMesh = false;
  for (const auto& mp : s.meshProgs) anyMesh = anyMesh || mp.id;
  if (!anyMesh && !s.skyProg && !s.skyFlatProg && !s.billboardProg && !s.fbo && !s.bbVao && !s.whiteTex) return;
  s.FreeTarget();
  for (auto& mp : s.meshProgs) {
    if (mp.id) glDeleteProgram(mp.id);
    mp.id = 0;
    mp.failed = false;
  }
  s.usedProgram = 0;
  for (GLuint* p : {&s.skyProg, &s.skyFlatProg, &s.billboardProg}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  for (GLuint* v : {&s.emptyVao, &s.bbVao}) {
    if (*v) glDeleteVertexArrays(1, v);
    *v = 0;
  }
  for (GLuint* b : {&s.bbVbo, &s.bbIbo}) {
    if (*b) glDeleteBuffers(1, b);
    *b = 0;
  }
  for (GLuint* t : {&s.whiteTex, &s.dotTex}) {
    if (*t) glDeleteTextures(1, t);
    *t = 0;
  }
  s.ready = false;
}

bool Renderer::Ready() const { return impl_->ready; }

void Renderer::Resize(int width, int height) {
  Impl& s = *impl_;
  if (!s.ready || width <= 0 || height <= 0 || (width == s.width && height == s.height)) return;
  log::Info("renderer: render target {}x{} -> {}x{}", s.width, s.height, width, height);
  if (!s.MakeTarget(width, height)) s.ready = false;
}

int Renderer::Width() const { return impl_->width; }
int Renderer::Height() const { return impl_->height; }

void Renderer::DrawScene(Scene& scene) {
  Impl& s = *impl_;
  if (!s.ready) return;
  s.stats = {};
  if (s.logFrameTimes) s.StartFrameTime();
  s.BuryDeadTextures();
  s.drawFbo = s.directSize == glm::ivec2(s.width, s.height) ? 0 : s.fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
  glViewport(0, 0, s.width, s.height);
  glDepthMask(GL_TRUE);

  Camera* cam = Camera::Main(scene);
  if (!cam) LiveList<Camera>::ForScene(scene, [&](Camera& c) { if (!cam) cam = &c; });
  if (!cam) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    const float aspect = static_cast<float>(s.width) / static_cast<float>(s.height);
    const glm::mat4 viewProj = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
    // The sky covers every pixel that nothing else does, so only a solid background needs the
    // colour cleared, or a sky whose flat part below the horizon the clear can paint.
    const bool sky = cam->clearFlags == CameraClearFlags::Skybox;
    const Impl::SkyPlan plan = sky ? s.PlanSky(*cam, aspect) : Impl::SkyPlan{};
    const glm::vec4 bg = sky ? plan.clearColor : cam->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(sky && !plan.flatByClear ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.DrawOpaque(scene, *cam, viewProj);
    if (sky) s.DrawSky(plan);
    s.DrawTransparent(viewProj);
    s.DrawBillboards(scene, *cam, viewProj);
  }
  for (auto& [id, pass] : s.passes) {
    s.BindTarget2D();
    pass(s.width, s.height);
  }
  s.BindTarget2D();
}

int Renderer::AddPass(Pass pass) {
  const int id = impl_->nextPassId++;
  impl_->passes.emplace_back(id, std::move(pass));
  return id;
}

void Renderer::RemovePass(int id) {
  auto& p = impl_->passes;
  p.erase(std::remove_if(p.begin(), p.end(), [id](const auto& e) { return e.first == id; }), p.end());
}

void Renderer::BindTarget() {
  if (impl_->ready) impl_->BindTarget2D();
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba) const {
  const Impl& s = *impl_;
  if (!s.ready) return false;
  const size_t row = static_cast<size_t>(s.width) * 4;
  std::vector<uint8_t> raw(row * s.height);
  glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL reads bottom row first; files and tests want the top row first.
  rgba.resize(raw.size());
  for (int y = 0; y < s.height; ++y) std::memcpy(&rgba[row * y], &raw[row * (s.height - 1 - y)], row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

bool Renderer::Screenshot(const std::string& path) const {
  std::vector<uint8_t> px;
  if (!ReadPixels(px)) {
    log::Error("screenshot {}: nothing to read (renderer not ready or GL error)", path);
    return false;
  }
  if (!stbi_write_png(path.c_str(), impl_->width, impl_->height, 4, px.data(), impl_->width * 4)) {
    log::Error("screenshot {}: could not write the file", path);
    return false;
  }
  log::Info("screenshot {} ({}x{})", path, impl_->width, impl_->height);
  return true;
}

void Renderer::Present(glm::ivec2 drawableSize, glm::ivec4 viewport) {
  Impl& s = *impl_;
  if (!s.ready) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableSize.x, drawableSize.y);
  glDisable(GL_SCISSOR_TEST);
  // A frame drawn straight into the default framebuffer is there already.
  if (s.drawFbo != 0) {
    const bool bars = viewport.x > 0 || viewport.y > 0 || viewport.z < drawableSize.x || viewport.w < drawableSize.y;
    if (bars) {
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // A blit is the cheapest copy on a software rasteriser; linear only when it scales.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    const bool same = viewport.z == s.width && viewport.w == s.height;
    glBlitFramebuffer(0, 0, s.width, s.height, viewport.x, viewport.y, viewport.x + viewport.z,
                      viewport.y + viewport.w, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }
  // From the next frame on, draw straight into the default framebuffer while the picture
  // fills it one to one.
  const bool fills = s.defaultHasDepth && viewport == glm::ivec4(0, 0, s.width, s.height) &&
                     drawableSize == glm::ivec2(s.width, s.height);
  s.directSize = fills ? drawableSize : glm::ivec2(0);
  if (s.logFrameTimes) s.LogFrameTime();
}

const FrameStats& Renderer::Stats() const { return impl_->stats; }

}  // namespace eng
