#include "engine/render/GlProgram.h"

#include <GLES3/gl3.h>

namespace eng {

const char* const kColorTextureVertexShader = R"(#version 300 es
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

const char* const kColorTextureFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";

// Positions of the UI have w = 1, so interpolating without the perspective divide gives the
// very same values, for less work per pixel, where the driver offers it.
const char* const kUiVertexShader = R"(#version 300 es
#ifdef GL_NV_shader_noperspective_interpolation
#extension GL_NV_shader_noperspective_interpolation : enable
#define AFFINE noperspective
#else
#define AFFINE
#endif
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
AFFINE out vec2 vUv;
AFFINE out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kUiFragmentShader = R"(#version 300 es
#ifdef GL_NV_shader_noperspective_interpolation
#extension GL_NV_shader_noperspective_interpolation : enable
#define AFFINE noperspective
#else
#define AFFINE
#endif
precision mediump float;
AFFINE in vec2 vUv;
AFFINE in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";

namespace {

/// id when its status is true; else 0, the object deleted and error the prefix and driver's log.
GLuint Checked(GLuint id, GLenum status, void (*get)(GLuint, GLenum, GLint*),
               void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), void (*remove)(GLuint), const std::string& prefix,
               std::string& error) {
  GLint ok = 0;
  get(id, status, &ok);
  if (ok) return id;
  char logText[2048] = {};
  getLog(id, sizeof logText, nullptr, logText);
  error = prefix + logText;
  remove(id);
  return 0;
}

GLuint CompileStage(GLenum kind, const std::string& source, std::string_view name, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  const std::string stage = kind == GL_VERTEX_SHADER ? "vertex shader of '" : "fragment shader of '";
  return Checked(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader,
                 stage + std::string(name) + "' does not compile: ", error);
}

}  // namespace

unsigned BuildGlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string_view name,
                        std::string& error) {
  GLuint v = CompileStage(GL_VERTEX_SHADER, vertexSource, name, error);
  if (!v) return 0;
  GLuint f = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, name, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  return Checked(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram,
                 "program '" + std::string(name) + "' does not link: ", error);
}

}  // namespace eng
