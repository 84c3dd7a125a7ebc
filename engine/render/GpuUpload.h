#pragma once
// Private to engine/render: meshes and textures on the GPU. Rules: uploads happen on first
// use, from the renderer's draw calls only; the GL ids they store belong to one context,
// stamped with its generation (a new Init starts a new one, so ids from an old context are
// never reused); a file texture's decoded pixels are dropped once the GPU has them.
#include <cstdint>
#include <vector>

namespace eng {
class Mesh;
class Texture;
}  // namespace eng

namespace eng::render_detail {

/// Starts a new context generation (every Renderer::Init).
void NewGpuGeneration();
/// Uploads the mesh's buffers unless this context has them already.
void UploadMesh(const Mesh& mesh);
/// The texture's GL id, uploaded on first use; 0 when its pixels are gone.
uint32_t TextureId(const Texture& texture);
/// The next mipmap level of RGBA8 pixels: each texel the rounded mean of the 2 x 2 texels it
/// covers (the last row or column of an odd size folds into its neighbour), width and height
/// halved (rounded down, at least 1). Plain CPU work: software GL would compile a pass per texture.
std::vector<uint8_t> HalveRgba(const uint8_t* rgba, int width, int height, int& halfWidth, int& halfHeight);
/// A GL texture of RGBA8 pixels (rows bottom-up); smooth: linear within the nearest of the
/// mipmap levels made by HalveRgba (blending two levels costs a software rasteriser a second
/// fetch for a change no one sees), else nearest.
uint32_t MakeGlTexture(int width, int height, const uint8_t* rgba, bool repeat, bool smooth);
/// Deletes the GL textures of textures that died, when they belong to this context.
void BuryDeadTextures();

}  // namespace eng::render_detail
