#include "engine/render/GlProgram.h"

#include <GLES3/gl3.h>

namespace eng {
namespace {

GLuint CompileStage(GLenum kind, const std::string& source, std::string_view name, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char logText[2048] = {};
    glGetShaderInfoLog(s, sizeof logText, nullptr, logText);
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader of '" + std::string(name) +
            "' does not compile: " + logText;
    glDeleteShader(s);
    return 0;
  }
  return s;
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
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char logText[2048] = {};
    glGetProgramInfoLog(p, sizeof logText, nullptr, logText);
    error = "program '" + std::string(name) + "' does not link: " + logText;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace eng
