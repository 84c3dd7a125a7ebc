/*
 * Supplies the GLSL for textured, vertex-coloured quads and builds GL programs from any pair of
 * sources. ColorTextureShader joins a head, which holds the version and defines CARRIED, to a
 * stage body; BuildGlProgram compiles both stages, links them and hands each result to Checked,
 * which turns a failure into 0 and a message.
 */
#include "engine/render/GlProgram.h"

#include <GLES3/gl3.h>

namespace eng {

namespace {

// What the vertices carry is qualified CARRIED: perspective-correct, or plain linear.
const char* const kColorTextureVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
CARRIED out vec2 vUv;
CARRIED out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kColorTextureFs = R"(
precision mediump float;
CARRIED in vec2 vUv;
CARRIED in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";

const char* const kPerspectiveHead = "#version 300 es\n#define CARRIED\n";
// The version directive has to come first, so the text starts right after the opening parenthesis.
// Without the extension CARRIED is empty and interpolation falls back to perspective-correct.
const char* const kAffineHead = R"(#version 300 es
#ifdef GL_NV_shader_noperspective_interpolation
#extension GL_NV_shader_noperspective_interpolation : enable
#define CARRIED noperspective
#else
#define CARRIED
#endif
)";

}  // namespace

std::string ColorTextureShader(ShaderStage stage, Interpolation interpolation) {
  // Build both stages with the same interpolation, so that the qualifiers on vUv and vColor agree.
  return std::string(interpolation == Interpolation::Affine ? kAffineHead : kPerspectiveHead) +
         (stage == ShaderStage::Vertex ? kColorTextureVs : kColorTextureFs);
}

namespace {

/// id when its status is true; else 0, the object deleted and error the prefix and driver's log.
GLuint Checked(GLuint id, GLenum status, void (*get)(GLuint, GLenum, GLint*),
               void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), void (*remove)(GLuint), const std::string& prefix,
               std::string& error) {
  GLint ok = 0;
  get(id, status, &ok);
  if (ok) return id;
  // Longer logs are cut to 2047 characters plus the terminator.
  char logText[2048] = {};
  getLog(id, sizeof logText, nullptr, logText);
  // error is written on failure only; success leaves the caller's old text in place.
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
    // The vertex shader already compiled and no program owns it yet, so it would leak here.
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion; GL frees them along with the program, whether
  // linking worked or not.
  glDeleteShader(v);
  glDeleteShader(f);
  return Checked(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram,
                 "program '" + std::string(name) + "' does not link: ", error);
}

}  // namespace eng
