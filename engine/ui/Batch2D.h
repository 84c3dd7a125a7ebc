#pragma once
// Internal to engine/ui: a small GLES 3.0 batch of textured, coloured triangles in screen
// pixels (origin bottom-left). Colours and textures are premultiplied by alpha. A pass is
// recorded first (Begin, Triangles/Quad) and drawn at End, so it can be laid out before the
// scene under it is drawn.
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

/// The largest rectangle of fully opaque texels around the middle of straight-alpha RGBA rows
/// (top first), less a texel on each side so that a bilinear read anywhere in it touches only
/// those texels; as texture coordinates (v = 0 at the top row). false when there is none.
bool OpaqueInteriorOf(int width, int height, const uint8_t* rgba, glm::vec2& uvMin, glm::vec2& uvMax);

/// A band of a sprite's rows [y0, y1) (texels, top first) cut across into parts by where a
/// bilinear read lands: [0, clearLeft) and [clearRight, width) read only clear texels (drawn
/// for nothing), [solid0, solid1) only texels of the sprite's solid colour (drawn as that plain
/// colour, which costs less), the rest is drawn textured. solid1 <= solid0: no solid part.
struct SpriteBand {
  int y0 = 0, y1 = 0;
  int clearLeft = 0, clearRight = 0;
  int solid0 = 0, solid1 = 0;
};

/// A sprite's rows cut into bands, top to bottom, covering them all; bands empty when drawing it
/// whole is as good. solid is premultiplied, each channel 0 or 255, so that drawing it as a plain
/// colour (the tint times it) gives the very bits the textured draw gives; (0,0,0,0) is clear.
struct SpriteParts {
  int width = 0, height = 0;
  glm::u8vec4 solid{0};
  std::vector<SpriteBand> bands;
};

/// The parts of straight-alpha RGBA rows (top first). Each part drawn is taken to cost as much
/// as partRows whole rows of the sprite drawn for nothing; that only chooses the bands.
SpriteParts SpritePartsOf(int width, int height, const uint8_t* rgba, float partRows = 16.0f);

class Batch2D {
 public:
  /// Compiles the shader and makes the buffers; needs a current GLES 3.0 context.
  bool Init(std::string& error);
  void Shutdown();
  bool Ready() const { return program_ != 0; }

  /// Starts recording a pass that maps screen pixels (of the given size) onto the target. No
  /// GL state is touched until End.
  void Begin(int targetWidth, int targetHeight, glm::vec2 screenSize);
  /// Adds triangles (three vertices each) drawn with the texture. texelExact: every texel lands
  /// on exactly one pixel (a picture drawn at its own size on whole pixels), so the texture is
  /// read without filtering: the same pixels for less work.
  void Triangles(unsigned texture, const Vertex* vertices, size_t count, bool texelExact = false);
  /// Adds a quad: corners lower-left, lower-right, upper-right, upper-left, with the texture's
  /// sub-rectangle uvMin (upper-left) .. uvMax (lower-right).
  void Quad(unsigned texture, const glm::vec2 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
            bool texelExact = false);
  /// Draws the recorded pass into the bound framebuffer (viewport set to the target) and puts
  /// the GL state it changed back.
  void End();
  /// Screen pixels (of this pass) to clip space.
  glm::vec2 ToClip(glm::vec2 screen) const { return screen * toClipScale_ - glm::vec2(1.0f); }

  /// A 1 x 1 white texture, for plain colours.
  unsigned White() const { return white_; }
  /// The texture of a sprite, uploaded on first use; dropped once the sprite is gone.
  unsigned SpriteTexture(const std::shared_ptr<Sprite>& sprite);
  /// The part of a sprite's texture (uvMin upper-left .. uvMax lower-right) where any filtered
  /// read lands on fully opaque texels only: drawn with an opaque colour, it hides what is
  /// under it. No sprite is the white texture, opaque all over; a sprite is known once
  /// SpriteTexture has uploaded it. false when it has no such part.
  bool OpaqueInterior(const Sprite* sprite, glm::vec2& uvMin, glm::vec2& uvMax) const;
  /// How a sprite uploaded by SpriteTexture reads in parts; nullptr when it is not known.
  const SpriteParts* Parts(const Sprite* sprite) const;
  /// Uploads straight-alpha RGBA rows (top first, pitch in bytes) as a premultiplied texture.
  static unsigned Upload(int width, int height, const uint8_t* rgba, int pitch);
  static void Release(unsigned texture);

 private:
  /// Ends the current run of one texture and filtering.
  void Flush();

  static constexpr int kBuffers = 2;
  unsigned program_ = 0;
  unsigned vao_[kBuffers] = {};
  unsigned vbo_[kBuffers] = {};
  size_t capacity_[kBuffers] = {};  ///< bytes each buffer holds
  uint64_t frame_ = 0;              ///< passes drawn, to take the buffers in turn
  unsigned white_ = 0;
  int viewProjLoc_ = -1;
  unsigned texture_ = 0;
  bool texelExact_ = false;
  bool pixelsMatch_ = true;
  unsigned nearest_ = 0;  // sampler object for texel-exact runs
  int targetWidth_ = 0, targetHeight_ = 0;
  glm::vec2 toClipScale_{1.0f};
  std::vector<Vertex> vertices_;
  struct Run {
    unsigned texture = 0;
    bool texelExact = false;
    size_t first = 0, count = 0;
  };
  std::vector<Run> runs_;
  size_t runStart_ = 0;
  struct SpriteTex {
    std::weak_ptr<Sprite> sprite;
    unsigned texture = 0;
    bool opaque = false;  // has an opaque interior, uvMin .. uvMax
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
    SpriteParts parts;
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
