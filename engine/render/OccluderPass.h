#pragma once
// Private to engine/render: quads that something drawn later (the UI) will cover with opaque
// pixels, written into depth at the near plane before the scene, so the scene's pixels under
// them fail the depth test before they are shaded.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace eng::render_detail {

class OccluderPass {
 public:
  bool Init();
  void Shutdown();
  /// Draws once, in whatever pixel the scissor allows, to compile the state on the logo frame.
  void WarmUp();
  /// quads: four clip-space corners each, in order around the quad. Leaves the depth test on
  /// and colour writes on.
  void Draw(const std::vector<glm::vec2>& quads);

 private:
  void Bind();
  uint32_t program_ = 0, vao_ = 0, vbo_ = 0;
  std::vector<glm::vec2> triangles_;
};

}  // namespace eng::render_detail
