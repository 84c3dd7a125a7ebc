#pragma once
// Private to engine/render: which triangles of a mesh read only the first level of a
// mipmapped texture.
//
// With GL_LINEAR_MIPMAP_NEAREST, a pixel whose level of detail is under one half reads level 0
// with bilinear filtering, exactly what GL_LINEAR alone gives, and the software rasteriser pays
// for the level of detail only in the first. The level of detail is log2 of how many texels one
// pixel step crosses; for a triangle it is bounded from its corners (see FirstLevel.cpp), so
// triangles sure to stay under it, with a margin, can be drawn with plain bilinear filtering:
// the same pixels for less work (the drum's lower part, where texels are magnified).
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace eng {
class Mesh;
}

namespace eng::render_detail {

/// Writes the mesh's triangles (three indices each) to out: first those whose every read of
/// the texture is sure to take level 0, then the rest; returns how many indices the first
/// part has. texST: tiling (xy) and offset (zw) of the texture coordinates; texels: the
/// texture's size; viewport: the picture's size in pixels. scratch and rest are working
/// storage kept between calls.
size_t SplitByFirstLevel(const Mesh& mesh, const glm::mat4& mvp, glm::vec2 viewport, glm::vec4 texST,
                         glm::vec2 texels, std::vector<uint32_t>& out, std::vector<glm::vec4>& scratch,
                         std::vector<uint32_t>& rest);

}  // namespace eng::render_detail
