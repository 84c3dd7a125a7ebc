/*
 * Holds the GLSL text of the mesh and sky programs, puts the mesh variants' defines in front of
 * it, and links all of the 3D programs through one helper that logs a failure and hands back 0.
 * Mesh drawing goes through MeshPrograms: Init links variant 0, BeginFrame stores the frame's
 * values and pushes them into the variants linked so far, then Use hands out a bound variant,
 * linking it on first demand. That order matters, because a variant linked mid-frame is filled
 * from the stored values. The sky and billboard programs are plain id-and-location holders that
 * their users bind themselves.
 */
#include "engine/render/Shaders.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/Log.h"
#include "engine/render/GlProgram.h"

namespace eng::render_detail {
namespace {

// Diffuse light is worked out per vertex (big flat faces, a software rasteriser: the pixels
// are what costs); only glossy materials pay for a per-pixel highlight.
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
#if EDGE
// An outline fin (see Silhouette.h): pushed out a pixel from the edge, away from the face.
layout(location = 3) in vec3 aOther;
layout(location = 4) in vec3 aInner;
layout(location = 5) in float aSide;
uniform vec2 uHalfViewport;
out float vCover;
#endif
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
#if EDGE
  vCover = 1.0 - aSide;
  vec4 q = uMvp * vec4(aOther, 1.0);
  vec4 r = uMvp * vec4(aInner, 1.0);
  if (gl_Position.w > 0.0 && q.w > 0.0 && r.w > 0.0) {
    vec2 p = gl_Position.xy / gl_Position.w * uHalfViewport;
    vec2 e = q.xy / q.w * uHalfViewport - p;
    float len = length(e);
    if (len > 1e-4) {
      vec2 n = vec2(-e.y, e.x) / len;
      if (dot(n, r.xy / r.w * uHalfViewport - p) > 0.0) n = -n;
      gl_Position.xy += n / uHalfViewport * (aSide * gl_Position.w);
    }
  }
#endif
}
)";

// The highlight is added after the base colour is multiplied by the light, so the texture does not
// tint it. uOpaque at 1 forces alpha to 1, at 0 it keeps the material's own. On a fin, vCover then
// fades alpha from 1 at the edge to 0 where aSide is 1.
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
#if EDGE
in float vCover;
#endif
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
#if EDGE
  oColor = vec4(c, mix(base.a, 1.0, uOpaque) * clamp(vCover, 0.0, 1.0));
#else
  oColor = vec4(c, mix(base.a, 1.0, uOpaque));
#endif
}
)";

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

// The interpolated ray is not unit length, so it is normalised per pixel before its y is read as
// height. With y 0.5 and exponent 2, t is 0.25: a quarter of the way from uColor1 to uColor2.
// Below the horizon the clamp gives 0, so a positive exponent leaves plain uColor1.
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

// What kSkyFs yields at t = 0, without the per-pixel normalize and pow. It is linked with kSkyVs
// too, whose vDir simply goes unread.
const char* kSkyFlatFs = R"(#version 300 es
precision highp float;
uniform vec3 uColor1;
uniform float uIntensity;
out vec4 oColor;
void main() { oColor = vec4(uColor1 * uIntensity, 1.0); }
)";

GLuint LinkProgram(const char* vs, const char* fs, const char* name, const std::string& defines = {}) {
  // A body without its own #version line gets one, then the variant's defines.
  const auto source = [&](const char* body) {
    // GLSL ES accepts #version only at the very start, so the defines must follow it. A body that
    // brings its own must have it as its first characters, with no newline before it, and its
    // defines are dropped.
    return std::strncmp(body, "#version", 8) == 0 ? std::string(body) : "#version 300 es\n" + defines + body;
  };
  std::string error;
  const GLuint p = BuildGlProgram(source(vs), source(fs), name, error);
  if (!p) log::Error("renderer: {}", error);
  return p;
}

// Zeroing the id makes a second call harmless and free of GL calls.
void DeleteProgram(uint32_t& id) {
  if (id) glDeleteProgram(id);
  id = 0;
}

}  // namespace

bool MeshPrograms::Init() { return Link(0); }

// Clearing failed lets a later Init and Use try every variant afresh.
void MeshPrograms::Shutdown() {
  for (MeshProgram& p : programs_) {
    DeleteProgram(p.id);
    p.failed = false;
  }
  // GL may give a new program the number of a deleted one; a stale value here would make Use skip
  // the bind.
  bound_ = 0;
}

bool MeshPrograms::AnyLinked() const {
  for (const MeshProgram& p : programs_)
    if (p.id) return true;
  return false;
}

// The variant is both array index and bit set, so it must lie in 0 to 7: 5 is kTextured plus
// kEdge, giving TEXTURED 1, SPECULAR 0, EDGE 1. Linking neither binds the program nor sets
// uniforms; Use does that next.
bool MeshPrograms::Link(int variant) {
  MeshProgram& mu = programs_[variant];
  // The shaders test these with #if, and GLSL ES does not read an undefined name as 0, so the
  // switched-off ones are defined too.
  const std::string defines = std::string("#define TEXTURED ") + ((variant & kTextured) ? "1" : "0") +
                              "\n#define SPECULAR " + ((variant & kSpecular) ? "1" : "0") +
                              "\n#define EDGE " + ((variant & kEdge) ? "1" : "0") + "\n";
  mu.id = LinkProgram(kMeshVs, kMeshFs, "mesh", defines);
  mu.failed = mu.id == 0;
  if (mu.failed) return false;
  const GLuint mp = mu.id;
  // A uniform the variant compiled out gets location -1, which glUniform calls silently ignore;
  // that is why one SetFrameUniforms serves all variants.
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
  mu.halfViewport = glGetUniformLocation(mp, "uHalfViewport");
  return true;
}

// glUniform writes to the current program, so the bind comes first; bound_ records it to keep Use
// in step.
void MeshPrograms::SetFrameUniforms(const MeshProgram& mu) {
  glUseProgram(mu.id);
  bound_ = mu.id;
  // The sampler reads texture unit 0, so a mesh's texture has to be bound there.
  glUniform1i(mu.tex, 0);
  glUniform3fv(mu.lightDir, 1, glm::value_ptr(lightDir_));
  glUniform3fv(mu.lightColor, 1, glm::value_ptr(lightColor_));
  glUniform3fv(mu.ambient, 1, glm::value_ptr(ambient_));
  glUniform3fv(mu.cameraPos, 1, glm::value_ptr(cameraPos_));
  glUniform2fv(mu.halfViewport, 1, glm::value_ptr(halfViewport_));
}

// Uniform values stay with their program, so setting them here once spares each draw from
// repeating them.
void MeshPrograms::BeginFrame(const glm::vec3& lightDir, const glm::vec3& lightColor, const glm::vec3& ambient,
                              const glm::vec3& cameraPos, const glm::vec2& viewport) {
  // Clip-space x/w runs from -1 to 1, so half the size turns it into pixels from the centre: at
  // 1280 wide, 0.5 becomes 320.
  halfViewport_ = viewport * 0.5f;
  lightDir_ = lightDir;
  lightColor_ = lightColor;
  ambient_ = ambient;
  cameraPos_ = cameraPos;
  // A variant ignores what it lacks.
  for (const MeshProgram& mu : programs_)
    if (mu.id) SetFrameUniforms(mu);
}

// The pointer leads into programs_, so it is not the caller's to free, and Shutdown zeroes the id
// behind it.
const MeshProgram* MeshPrograms::Use(int variant) {
  MeshProgram& mu = programs_[variant];
  if (!mu.id) {
    // The failed flag keeps a broken variant from being recompiled and logged again at each draw.
    if (mu.failed || !Link(variant)) return nullptr;
    SetFrameUniforms(mu);
  }
  // Skips redundant binds, which holds only if Forget is called after other code binds a program.
  if (bound_ != mu.id) {
    glUseProgram(mu.id);
    bound_ = mu.id;
  }
  return &mu;
}

bool SkyProgram::Init() {
  id = LinkProgram(kSkyVs, kSkyFs, "sky");
  if (!id) return false;
  rayX = glGetUniformLocation(id, "uRayX");
  rayY = glGetUniformLocation(id, "uRayY");
  rayZ = glGetUniformLocation(id, "uRayZ");
  color1 = glGetUniformLocation(id, "uColor1");
  color2 = glGetUniformLocation(id, "uColor2");
  exponent = glGetUniformLocation(id, "uExponent");
  intensity = glGetUniformLocation(id, "uIntensity");
  return true;
}
void SkyProgram::Shutdown() { DeleteProgram(id); }

// No ray locations are looked up: the colour does not depend on them, and neither does the
// triangle's position.
bool FlatSkyProgram::Init() {
  id = LinkProgram(kSkyVs, kSkyFlatFs, "flat sky");
  if (!id) return false;
  color1 = glGetUniformLocation(id, "uColor1");
  intensity = glGetUniformLocation(id, "uIntensity");
  return true;
}
void FlatSkyProgram::Shutdown() { DeleteProgram(id); }

// Both stages must ask for the same interpolation so that their interfaces match. The strings live
// until LinkProgram returns, and it copies them.
bool BillboardProgram::Init() {
  id = LinkProgram(ColorTextureShader(ShaderStage::Vertex, Interpolation::Perspective).c_str(),
                   ColorTextureShader(ShaderStage::Fragment, Interpolation::Perspective).c_str(), "billboard");
  if (!id) return false;
  viewProj = glGetUniformLocation(id, "uViewProj");
  tex = glGetUniformLocation(id, "uTex");
  return true;
}
void BillboardProgram::Shutdown() { DeleteProgram(id); }

}  // namespace eng::render_detail
