#pragma once
// Compiling and linking a GLES 3.0 shader program, shared by the 3D renderer and the UI pass.
// Needs a current GL context.
#include <string>
#include <string_view>

namespace eng {

/// A program of a vertex colour times a texture, positions through one matrix: sprites,
/// particles and the UI. Attributes: 0 position (xyz, or xy with z 0), 1 texture coordinates,
/// 2 colour; uniforms uViewProj and uTex (texture unit).
extern const char* const kColorTextureVertexShader;
extern const char* const kColorTextureFragmentShader;
/// The same for the 2D UI (positions with w = 1), interpolated without the perspective divide
/// where the driver offers that: the same values for less work per pixel.
extern const char* const kUiVertexShader;
extern const char* const kUiFragmentShader;

/// Compiles both stages and links them; the GL program id, or 0 with error saying which stage of
/// program `name` failed and the driver's log.
unsigned BuildGlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string_view name,
                        std::string& error);

}  // namespace eng
