#pragma once
// Private to engine/render: meshes and textures on the GPU. Rules: uploads happen on first
// use, from the renderer's draw calls only; the GL ids they store belong to one context,
// stamped with its generation (a new Init starts a new one, so ids from an old context are
// never reused); a file texture's decoded pixels are dropped once the GPU has them.
#include <cstdint>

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
/// A GL texture of RGBA8 pixels (rows bottom-up); smooth: linear with mipmaps, else nearest.
uint32_t MakeGlTexture(int width, int height, const uint8_t* rgba, bool repeat, bool smooth);
/// Deletes the GL textures of textures that died, when they belong to this context.
void BuryDeadTextures();

}  // namespace eng::render_detail
