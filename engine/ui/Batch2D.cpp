// The 2D batch: one shader, two vertex buffers used in turn, a draw call per run of the same texture (and
// filtering), all recorded first and drawn at End.
#include "engine/ui/Batch2D.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "engine/render/GlProgram.h"
#include "engine/ui/Sprite.h"

namespace eng::ui {


bool Batch2D::Init(std::string& error) {
  if (program_) return true;
  const GLuint p = BuildGlProgram(ColorTextureShader(ShaderStage::Vertex, Interpolation::Affine),
                                  ColorTextureShader(ShaderStage::Fragment, Interpolation::Affine), "UI", error);
  if (!p) return false;
  program_ = p;
  viewProjLoc_ = glGetUniformLocation(p, "uViewProj");

  GLint prevVao = 0, prevBuffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &prevBuffer);
  glGenVertexArrays(kBuffers, vao_);
  glGenBuffers(kBuffers, vbo_);
  for (int i = 0; i < kBuffers; ++i) {
    glBindVertexArray(vao_[i]);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_[i]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    capacity_[i] = 0;
  }
  glBindVertexArray(static_cast<GLuint>(prevVao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(prevBuffer));

  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = Upload(1, 1, white, 4);
  glGenSamplers(1, &nearest_);
  glSamplerParameteri(nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

void Batch2D::Shutdown() {
  for (auto& [key, entry] : sprites_) Release(entry.texture);
  sprites_.clear();
  if (white_) Release(white_);
  if (nearest_) glDeleteSamplers(1, &nearest_);
  nearest_ = 0;
  if (vbo_[0]) glDeleteBuffers(kBuffers, vbo_);
  if (vao_[0]) glDeleteVertexArrays(kBuffers, vao_);
  if (program_) glDeleteProgram(program_);
  white_ = program_ = 0;
  for (int i = 0; i < kBuffers; ++i) {
    vbo_[i] = vao_[i] = 0;
    capacity_[i] = 0;
  }
  vertices_.clear();
}

void Batch2D::Begin(int targetWidth, int targetHeight, glm::vec2 screenSize) {
  targetWidth_ = targetWidth;
  targetHeight_ = targetHeight;
  toClipScale_ = glm::vec2(2.0f) / screenSize;
  texture_ = 0;
  texelExact_ = false;
  // Screen pixels are target pixels only when the screen is not stretched over the target.
  pixelsMatch_ = screenSize == glm::vec2(static_cast<float>(targetWidth), static_cast<float>(targetHeight));
  vertices_.clear();
  runs_.clear();
  runStart_ = 0;
}

void Batch2D::Triangles(unsigned texture, const Vertex* vertices, size_t count, bool texelExact) {
  // The white texture (plain colours) reads the same unfiltered, and that costs less.
  texelExact = (texelExact && pixelsMatch_) || texture == white_;
  if (texture != texture_ || texelExact != texelExact_) {
    Flush();
    texture_ = texture;
    texelExact_ = texelExact;
  }
  vertices_.insert(vertices_.end(), vertices, vertices + count);
}

void Batch2D::Quad(unsigned texture, const glm::vec2 c[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
                   bool texelExact) {
  const Vertex ll{c[0], {uvMin.x, uvMax.y}, color};
  const Vertex lr{c[1], {uvMax.x, uvMax.y}, color};
  const Vertex ur{c[2], {uvMax.x, uvMin.y}, color};
  const Vertex ul{c[3], {uvMin.x, uvMin.y}, color};
  const Vertex v[6] = {ll, lr, ur, ll, ur, ul};
  Triangles(texture, v, 6, texelExact);
}

void Batch2D::Flush() {
  if (vertices_.size() > runStart_) runs_.push_back({texture_, texelExact_, runStart_, vertices_.size() - runStart_});
  runStart_ = vertices_.size();
}

void Batch2D::End() {
  Flush();
  if (!runs_.empty()) {
    Saved& s = saved_;
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &s.sampler);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstA);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEqA);
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.cull = glIsEnabled(GL_CULL_FACE);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    s.stencil = glIsEnabled(GL_STENCIL_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);

    glViewport(0, 0, targetWidth_, targetHeight_);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(program_);
    // Screen pixels onto -1..1.
    glm::mat4 toClip(1.0f);
    toClip[0][0] = toClipScale_.x;
    toClip[1][1] = toClipScale_.y;
    toClip[3][0] = toClip[3][1] = -1.0f;
    glUniformMatrix4fv(viewProjLoc_, 1, GL_FALSE, &toClip[0][0]);
    // Two buffers in turn, each made once (and grown when a pass outgrows it) and written in
    // place: at most one frame is in flight, so the one written now is never still being read,
    // and the driver neither waits nor allocates afresh.
    const size_t slot = frame_++ % kBuffers;
    glBindVertexArray(vao_[slot]);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_[slot]);
    const size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > capacity_[slot]) {
      capacity_[slot] = std::max<size_t>(bytes + bytes / 2, 64 * 1024);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_[slot]), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    for (const Run& run : runs_) {
      glBindTexture(GL_TEXTURE_2D, run.texture);
      glBindSampler(0, run.texelExact ? nearest_ : 0);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
    }

    glUseProgram(static_cast<GLuint>(s.program));
    glBindVertexArray(static_cast<GLuint>(s.vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s.arrayBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture));
    glBindSampler(0, static_cast<GLuint>(s.sampler));
    glActiveTexture(static_cast<GLenum>(s.activeTexture));
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glBlendFuncSeparate(static_cast<GLenum>(s.blendSrcRgb), static_cast<GLenum>(s.blendDstRgb),
                        static_cast<GLenum>(s.blendSrcA), static_cast<GLenum>(s.blendDstA));
    glBlendEquationSeparate(static_cast<GLenum>(s.blendEqRgb), static_cast<GLenum>(s.blendEqA));
    auto set = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, s.blend);
    set(GL_DEPTH_TEST, s.depthTest);
    set(GL_CULL_FACE, s.cull);
    set(GL_SCISSOR_TEST, s.scissor);
    set(GL_STENCIL_TEST, s.stencil);
    glDepthMask(s.depthMask);
  }
  vertices_.clear();
  runs_.clear();
  runStart_ = 0;

  // Forget sprites that are gone.
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    if (it->second.sprite.expired()) {
      Release(it->second.texture);
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
}

unsigned Batch2D::SpriteTexture(const std::shared_ptr<Sprite>& sprite) {
  if (!sprite || sprite->Width() <= 0 || sprite->Height() <= 0) return white_;
  auto it = sprites_.find(sprite.get());
  if (it != sprites_.end() && !it->second.sprite.expired()) return it->second.texture;
  if (it != sprites_.end()) Release(it->second.texture);  // a new sprite at a freed address
  const auto& px = sprite->Pixels();
  if (px.empty()) return white_;  // the file went bad since it was loaded (logged)
  SpriteTex entry;
  entry.sprite = sprite;
  entry.texture = Upload(sprite->Width(), sprite->Height(), px.data(), sprite->Width() * 4);
  entry.opaque = OpaqueInteriorOf(sprite->Width(), sprite->Height(), px.data(), entry.uvMin, entry.uvMax);
  entry.parts = SpritePartsOf(sprite->Width(), sprite->Height(), px.data());
  sprites_[sprite.get()] = entry;
  sprite->DropPixels();  // the GPU has it; a file sprite is decoded again if it is needed again
  return entry.texture;
}

bool Batch2D::OpaqueInterior(const Sprite* sprite, glm::vec2& uvMin, glm::vec2& uvMax) const {
  if (!sprite) {
    uvMin = glm::vec2(0.0f);
    uvMax = glm::vec2(1.0f);
    return true;
  }
  const auto it = sprites_.find(sprite);
  if (it == sprites_.end() || !it->second.opaque) return false;
  uvMin = it->second.uvMin;
  uvMax = it->second.uvMax;
  return true;
}

const SpriteParts* Batch2D::Parts(const Sprite* sprite) const {
  const auto it = sprites_.find(sprite);
  return it == sprites_.end() ? nullptr : &it->second.parts;
}

SpriteParts SpritePartsOf(int w, int h, const uint8_t* rgba, float partRows) {
  SpriteParts parts;
  parts.width = w;
  parts.height = h;
  if (w < 3 || h < 3) return parts;
  // Premultiplied as uploaded: that is what a read returns.
  const auto texel = [&](int x, int y) {
    const uint8_t* p = rgba + (static_cast<size_t>(y) * w + x) * 4;
    const unsigned a = p[3];
    return glm::u8vec4((p[0] * a + 127) / 255, (p[1] * a + 127) / 255, (p[2] * a + 127) / 255, a);
  };
  const glm::u8vec4 clear(0);
  const int cx = w / 2;
  glm::u8vec4 solid = texel(cx, h / 2);
  // Only channels of 0 or 255 give the same bits as a plain colour (tint times 0 or 1 exactly).
  bool hasSolid = true;
  for (int i = 0; i < 4; ++i) hasSolid = hasSolid && (solid[i] == 0 || solid[i] == 255);
  parts.solid = hasSolid ? solid : clear;

  // Each row: its inked texels lie in [inkL, inkR); its run of the solid colour through the
  // middle column is [runL, runR) (empty when the middle texel is not of that colour).
  std::vector<int> inkL(h, w), inkR(h, 0), runL(h, cx), runR(h, cx);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      if (texel(x, y) != clear) {
        inkL[y] = std::min(inkL[y], x);
        inkR[y] = x + 1;
      }
    if (!hasSolid || texel(cx, y) != solid) continue;
    int l = cx, r = cx + 1;
    while (l > 0 && texel(l - 1, y) == solid) --l;
    while (r < w && texel(r, y) == solid) ++r;
    runL[y] = l;
    runR[y] = r;
  }

  // A bilinear read at v (in texels) takes the rows at floor(v - 0.5) and the one after, so a
  // band [y0, y1) reads rows y0 - 1 .. y1 - 1; one more row below and half a texel each side
  // keep float rounding inside. Bands are chosen to save the most texels read, each part drawn
  // costing some (a triangle pair, and the rasteriser's blocks it shares with its neighbours,
  // which are shaded once for each): on the menu 16 rows of the sprite was the best of the
  // costs tried (1 to 128 rows).
  const double partCost = static_cast<double>(partRows) * std::max(w, h);
  struct Choice {
    double score = -1e300;
    int from = 0;
    SpriteBand band;
  };
  std::vector<Choice> best(h + 1);
  best[0].score = 0.0;
  for (int y0 = 0; y0 < h; ++y0) {
    int minInkL = w, maxInkR = 0, maxRunL = 0, minRunR = w;
    for (int r = std::max(0, y0 - 1); r < y0; ++r) {
      minInkL = std::min(minInkL, inkL[r]);
      maxInkR = std::max(maxInkR, inkR[r]);
      maxRunL = std::max(maxRunL, runL[r]);
      minRunR = std::min(minRunR, runR[r]);
    }
    for (int y1 = y0 + 1; y1 <= h; ++y1) {
      const int r = std::min(h - 1, y1);
      minInkL = std::min(minInkL, inkL[r]);
      maxInkR = std::max(maxInkR, inkR[r]);
      maxRunL = std::max(maxRunL, runL[r]);
      minRunR = std::min(minRunR, runR[r]);
      SpriteBand b{y0, y1, 0, w, 0, 0};
      int saved = 0, drawn = 0;
      if (maxInkR == 0) {  // nothing inked: the whole band is clear
        b.clearLeft = w;
        saved = w;
      } else {
        b.clearLeft = std::max(0, minInkL - 1);
        b.clearRight = std::min(w, maxInkR + 1);
        saved = b.clearLeft + (w - b.clearRight);
        // A clear middle may run on into the clear sides: only what lies between them counts.
        b.solid0 = std::max(maxRunL + 1, b.clearLeft);
        b.solid1 = std::min(minRunR - 1, b.clearRight);
        if (b.solid1 - b.solid0 >= 2) {
          saved += b.solid1 - b.solid0;
          drawn = 2 + (solid != clear);
        } else {
          b.solid0 = b.solid1 = 0;
          drawn = 1;
        }
      }
      const double score = best[y0].score + static_cast<double>(saved) * (y1 - y0) - partCost * drawn;
      if (score > best[y1].score) best[y1] = {score, y0, b};
    }
  }
  for (int y = h; y > 0; y = best[y].from) parts.bands.push_back(best[y].band);
  std::reverse(parts.bands.begin(), parts.bands.end());
  // Nothing saved: drawing it whole is as good.
  const bool saves = std::any_of(parts.bands.begin(), parts.bands.end(), [&](const SpriteBand& b) {
    return b.clearLeft > 0 || b.clearRight < w || b.solid1 > b.solid0;
  });
  if (!saves) parts.bands.clear();
  return parts;
}

bool OpaqueInteriorOf(int w, int h, const uint8_t* rgba, glm::vec2& uvMin, glm::vec2& uvMax) {
  if (w < 3 || h < 3) return false;
  const auto opaque = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] == 255; };
  const int cx = w / 2, cy = h / 2;
  // Each row's run of opaque texels through the middle column: [left, right).
  std::vector<int> left(h, 0), right(h, 0);
  for (int y = 0; y < h; ++y) {
    if (!opaque(cx, y)) continue;
    int l = cx, r = cx + 1;
    while (l > 0 && opaque(l - 1, y)) --l;
    while (r < w && opaque(r, y)) ++r;
    left[y] = l;
    right[y] = r;
  }
  if (right[cy] == 0) return false;
  // Rows top .. bottom (inclusive) around the middle row: the widest area their runs share.
  long best = 0;
  int bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
  int upL = left[cy], upR = right[cy];
  for (int top = cy; top >= 0 && right[top] > 0; --top) {
    upL = std::max(upL, left[top]);
    upR = std::min(upR, right[top]);
    if (upR <= upL) break;
    int l = upL, r = upR;
    for (int bottom = cy; bottom < h && right[bottom] > 0; ++bottom) {
      l = std::max(l, left[bottom]);
      r = std::min(r, right[bottom]);
      if (r <= l) break;
      const long area = static_cast<long>(r - l) * (bottom - top + 1);
      if (area > best) {
        best = area;
        bx0 = l;
        bx1 = r;
        by0 = top;
        by1 = bottom + 1;
      }
    }
  }
  // A bilinear read at u (in texels) takes the texels at floor(u - 0.5) and the one after; a
  // texel's margin keeps both inside.
  if (bx1 - bx0 < 3 || by1 - by0 < 3) return false;
  uvMin = glm::vec2(static_cast<float>(bx0 + 1) / static_cast<float>(w), static_cast<float>(by0 + 1) / static_cast<float>(h));
  uvMax = glm::vec2(static_cast<float>(bx1 - 1) / static_cast<float>(w), static_cast<float>(by1 - 1) / static_cast<float>(h));
  return true;
}

unsigned Batch2D::Upload(int width, int height, const uint8_t* rgba, int pitch) {
  std::vector<uint8_t> premul(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgba + static_cast<size_t>(y) * pitch;
    uint8_t* dst = premul.data() + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const unsigned a = src[x * 4 + 3];
      dst[x * 4 + 0] = static_cast<uint8_t>((src[x * 4 + 0] * a + 127) / 255);
      dst[x * 4 + 1] = static_cast<uint8_t>((src[x * 4 + 1] * a + 127) / 255);
      dst[x * 4 + 2] = static_cast<uint8_t>((src[x * 4 + 2] * a + 127) / 255);
      dst[x * 4 + 3] = static_cast<uint8_t>(a);
    }
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, premul.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return tex;
}

void Batch2D::Release(unsigned texture) {
  if (texture) glDeleteTextures(1, &texture);
}

}  // namespace eng::ui
