#pragma once
// Internal to engine/ui: a small GLES 3.0 batch of textured, coloured triangles in screen
// pixels (origin bottom-left). Colours and textures are premultiplied by alpha.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace eng {
class Sprite;
namespace ui {

struct Vertex {
  glm::vec2 pos;    ///< screen pixels
  glm::vec2 uv;     ///< texture coordinates, v = 0 at the picture's top row
  glm::vec4 color;  ///< premultiplied RGBA
};

class Batch2D {
 public:
  /// Compiles the shader and makes the buffers; needs a current GLES 3.0 context.
  bool Init(std::string& error);
  void Shutdown();
  bool Ready() const { return program_ != 0; }

  /// Starts a pass: saves the GL state it changes, sets the viewport to the target and maps
  /// screen pixels (of the given size) onto it.
  void Begin(int targetWidth, int targetHeight, glm::vec2 screenSize);
  /// Adds triangles (three vertices each) drawn with the texture. texelExact: every texel lands
  /// on exactly one pixel (a picture drawn at its own size on whole pixels), so the texture is
  /// read without filtering: the same pixels for less work.
  void Triangles(unsigned texture, const Vertex* vertices, size_t count, bool texelExact = false);
  /// Adds a quad: corners lower-left, lower-right, upper-right, upper-left, with the texture's
  /// sub-rectangle uvMin (upper-left) .. uvMax (lower-right).
  void Quad(unsigned texture, const glm::vec2 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
            bool texelExact = false);
  /// Draws what is pending and puts the saved GL state back.
  void End();

  /// A 1 x 1 white texture, for plain colours.
  unsigned White() const { return white_; }
  /// The texture of a sprite, uploaded on first use; dropped once the sprite is gone.
  unsigned SpriteTexture(const std::shared_ptr<Sprite>& sprite);
  /// Uploads straight-alpha RGBA rows (top first, pitch in bytes) as a premultiplied texture.
  static unsigned Upload(int width, int height, const uint8_t* rgba, int pitch);
  static void Release(unsigned texture);

 private:
  void Flush();

  unsigned program_ = 0;
  unsigned vao_ = 0;
  unsigned vbo_ = 0;
  unsigned white_ = 0;
  int viewProjLoc_ = -1;
  unsigned texture_ = 0;
  bool texelExact_ = false;
  bool pixelsMatch_ = true;
  unsigned nearest_ = 0;  // sampler object for texel-exact runs
  std::vector<Vertex> vertices_;
  struct SpriteTex {
    std::weak_ptr<Sprite> sprite;
    unsigned texture = 0;
  };
  std::unordered_map<const Sprite*, SpriteTex> sprites_;

  // GL state saved by Begin.
  struct Saved {
    int program = 0, vao = 0, arrayBuffer = 0, texture = 0, activeTexture = 0, sampler = 0;
    int viewport[4] = {0, 0, 0, 0};
    int blendSrcRgb = 0, blendDstRgb = 0, blendSrcA = 0, blendDstA = 0, blendEqRgb = 0, blendEqA = 0;
    bool blend = false, depthTest = false, cull = false, scissor = false, stencil = false;
    unsigned char depthMask = 1;
  } saved_;
};

}  // namespace ui
}  // namespace eng
