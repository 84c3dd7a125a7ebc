#pragma once
// Private: GL objects whose owner died while their context may still live. The renderer
// deletes them at its next frame if they belong to its own context.
#include <cstdint>
#include <vector>

namespace eng::render_detail {

struct DeadTexture {
  uint32_t id;
  uint64_t generation;
};

std::vector<DeadTexture>& DeadTextures();

}  // namespace eng::render_detail
