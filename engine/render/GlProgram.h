#pragma once
// Compiling and linking a GLES 3.0 shader program, shared by the 3D renderer and the UI pass.
// Needs a current GL context.
#include <string>
#include <string_view>

namespace eng {

enum class ShaderStage { Vertex, Fragment };
enum class Interpolation {
  Perspective,  ///< what the vertices carry is perspective-correct: sprites and particles in the world
  Affine,       ///< without the perspective divide where the driver offers it: the same values for
                ///< positions with w = 1 (the 2D UI), for less work per pixel
};

/// The whole source of one stage of a program of a vertex colour times a texture, positions
/// through one matrix: sprites, particles and the UI. Attributes: 0 position (xyz, or xy with z 0),
/// 1 texture coordinates, 2 colour; uniforms uViewProj and uTex (texture unit).
std::string ColorTextureShader(ShaderStage stage, Interpolation interpolation);

/// Compiles both stages and links them; the GL program id, or 0 with error saying which stage of
/// program `name` failed and the driver's log.
unsigned BuildGlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string_view name,
                        std::string& error);

}  // namespace eng
