// Drawing: the canvases in hierarchy order, then the overlay labels, in one 2D batch.
#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "engine/ui/Batch2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiLayout.h"

namespace eng {

namespace ui {

std::vector<glm::vec2> RadialFillOutline(float fill, int origin, bool clockwise) {
  std::vector<glm::vec2> out;
  fill = std::clamp(fill, 0.0f, 1.0f);
  if (fill <= 0.0f) return out;
  static constexpr float kStart[4] = {270.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
  const float start = kStart[std::clamp(origin, 0, 3)];
  const float dir = clockwise ? -1.0f : 1.0f;
  const float sweep = fill * 360.0f;

  // Offsets along the sweep where the outline bends: its two ends and the corners between.
  std::vector<float> offsets{0.0f, sweep};
  for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
    const float off = std::fmod(dir * (corner - start) + 720.0f, 360.0f);
    if (off > 0.0f && off < sweep) offsets.push_back(off);
  }
  std::sort(offsets.begin(), offsets.end());
  for (float off : offsets) {
    const float a = glm::radians(start + dir * off);
    const glm::vec2 d{std::cos(a), std::sin(a)};
    out.push_back(glm::vec2(0.5f) + d * (0.5f / std::max(std::abs(d.x), std::abs(d.y))));
  }
  return out;
}

}  // namespace ui

namespace {

struct Graphics {
  ui::Batch2D batch;
  ui::TextCache text;
  bool ready = false;
  bool failed = false;
  std::string error;
  bool prepared = false;                    // this frame's batch is recorded (Prepare ran)
  std::vector<glm::vec2>* occluders = nullptr;  // where Prepare collects them, else none
};
Graphics gGfx;

glm::vec4 Premultiply(glm::vec4 c) {
  c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
  return {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

unsigned TextureOf(const Asset<Sprite>& sprite) {
  return sprite ? gGfx.batch.SpriteTexture(sprite.ptr) : gGfx.batch.White();
}

/// A sub-rectangle of the frame's rect given in unit fractions, with matching texture coordinates.
void DrawPart(const ui::Frame& f, unsigned tex, glm::vec2 lo, glm::vec2 hi, glm::vec4 color) {
  const UiRect& r = f.rect;
  const UiRect part{r.x + lo.x * r.w, r.y + lo.y * r.h, (hi.x - lo.x) * r.w, (hi.y - lo.y) * r.h};
  glm::vec2 c[4];
  f.Corners(part, c);
  // Texture rows run top first: v = 1 - y.
  gGfx.batch.Quad(tex, c, {lo.x, 1.0f - hi.y}, {hi.x, 1.0f - lo.y}, color);
}

/// The opaque middle of a whole image drawn with an opaque colour, as a quad in clip space:
/// the scene under it is hidden, so it need not be shaded.
void AddOccluder(const Image& img, const ui::Frame& f, glm::vec4 color) {
  glm::vec2 uvMin, uvMax;
  if (!gGfx.occluders || color.a < 1.0f || !gGfx.batch.OpaqueInterior(img.texture.ptr.get(), uvMin, uvMax)) return;
  const UiRect& r = f.rect;
  // Texture rows run top first: y = 1 - v.
  const UiRect part{r.x + uvMin.x * r.w, r.y + (1.0f - uvMax.y) * r.h, (uvMax.x - uvMin.x) * r.w,
                    (uvMax.y - uvMin.y) * r.h};
  glm::vec2 c[4];
  f.Corners(part, c);
  // Too small to be worth a draw of its own.
  const glm::vec2 a = c[1] - c[0], b = c[3] - c[0];
  if (std::abs(a.x * b.y - a.y * b.x) < 32.0f * 32.0f) return;
  for (const glm::vec2& p : c) gGfx.occluders->push_back(gGfx.batch.ToClip(p));
}

/// A whole sprite drawn in the parts of its bands: clear parts not at all, its solid middle as
/// a plain colour, the rest textured; the same pixels as one textured quad for less work. Only
/// where the frame keeps axes (the parts then meet on straight lines with no gap or overlap);
/// false when it is drawn whole instead.
bool DrawInParts(const Image& img, const ui::Frame& f, unsigned tex, glm::vec4 color) {
  const ui::SpriteParts* parts = gGfx.batch.Parts(img.texture.ptr.get());
  if (!parts || parts->bands.empty() || f.m[0][1] != 0.0f || f.m[1][0] != 0.0f) return false;
  const UiRect& r = f.rect;
  const float w = static_cast<float>(parts->width), h = static_cast<float>(parts->height);
  // One formula for every corner, so parts that meet share their corners to the bit.
  const auto quad = [&](unsigned texture, int x0, int x1, int y0, int y1, glm::vec4 c) {
    if (x1 <= x0) return;
    const float u0 = static_cast<float>(x0) / w, u1 = static_cast<float>(x1) / w;
    const float v0 = static_cast<float>(y0) / h, v1 = static_cast<float>(y1) / h;
    const auto at = [&](float u, float v) { return f.ToScreen({r.x + u * r.w, r.y + (1.0f - v) * r.h}); };
    const glm::vec2 corners[4] = {at(u0, v1), at(u1, v1), at(u1, v0), at(u0, v0)};
    gGfx.batch.Quad(texture, corners, {u0, v0}, {u1, v1}, c);
  };
  // The solid parts first (the parts do not overlap, so their order is free): one run of plain
  // colour, then one of the texture.
  if (parts->solid != glm::u8vec4(0)) {
    const glm::vec4 solid = color * (glm::vec4(parts->solid) / 255.0f);  // channels times 0 or 1
    for (const ui::SpriteBand& b : parts->bands) quad(gGfx.batch.White(), b.solid0, b.solid1, b.y0, b.y1, solid);
  }
  for (const ui::SpriteBand& b : parts->bands) {
    if (b.solid1 > b.solid0) {
      quad(tex, b.clearLeft, b.solid0, b.y0, b.y1, color);
      quad(tex, b.solid1, b.clearRight, b.y0, b.y1, color);
    } else {
      quad(tex, b.clearLeft, b.clearRight, b.y0, b.y1, color);
    }
  }
  return true;
}

void DrawImage(const Image& img, const ui::Frame& f, glm::vec4 tint) {
  const glm::vec4 color = Premultiply(img.color * tint);
  if (color.a <= 0.0f) return;
  const unsigned tex = TextureOf(img.texture);
  switch (img.fillMethod) {
    case FillMethod::None:
      if (!DrawInParts(img, f, tex, color)) DrawPart(f, tex, {0, 0}, {1, 1}, color);
      AddOccluder(img, f, color);
      break;
    case FillMethod::Horizontal: {
      const float fill = img.Fill();
      if (fill <= 0.0f) break;
      if (img.fillOrigin == 1) DrawPart(f, tex, {1.0f - fill, 0}, {1, 1}, color);
      else DrawPart(f, tex, {0, 0}, {fill, 1}, color);
      break;
    }
    case FillMethod::Radial360: {
      const std::vector<glm::vec2> outline = ui::RadialFillOutline(img.Fill(), img.fillOrigin, img.clockwise);
      if (outline.size() < 2) break;
      const UiRect& r = f.rect;
      auto vertex = [&](glm::vec2 u) {
        return ui::Vertex{f.ToScreen({r.x + u.x * r.w, r.y + u.y * r.h}), {u.x, 1.0f - u.y}, color};
      };
      std::vector<ui::Vertex> tris;
      tris.reserve((outline.size() - 1) * 3);
      const ui::Vertex centre = vertex({0.5f, 0.5f});
      for (size_t i = 0; i + 1 < outline.size(); ++i) {
        tris.push_back(centre);
        tris.push_back(vertex(outline[i]));
        tris.push_back(vertex(outline[i + 1]));
      }
      gGfx.batch.Triangles(tex, tris.data(), tris.size());
      break;
    }
  }
}

void DrawBar(const ProgressBar& bar, const ui::Frame& f, glm::vec4 tint) {
  const glm::vec4 back = Premultiply(bar.backgroundColor * tint);
  if (back.a > 0.0f) DrawPart(f, TextureOf(bar.backgroundTexture), {0, 0}, {1, 1}, back);
  const float fraction = bar.Fraction();
  const glm::vec4 fill = Premultiply(bar.fillColor * tint);
  if (fraction > 0.0f && fill.a > 0.0f) DrawPart(f, TextureOf(bar.fillTexture), {0, 0}, {fraction, 1}, fill);
}

/// Places a rasterised text in the frame's rect by the anchor; snapped to whole pixels when the
/// frame only translates, so glyphs stay sharp.
void PlaceText(const ui::TextImage& img, const ui::Frame& f, TextAnchor anchor, glm::vec4 color) {
  const UiRect& r = f.rect;
  const float tw = static_cast<float>(img.width) / f.scale;
  const float th = static_cast<float>(img.height) / f.scale;
  const int hb = HorizontalBand(anchor), vb = VerticalBand(anchor);
  const float x = hb == 0 ? r.x : hb == 1 ? r.x + (r.w - tw) * 0.5f : r.x + r.w - tw;
  const float y = vb == 0 ? r.y + r.h - th : vb == 1 ? r.y + (r.h - th) * 0.5f : r.y;
  // Only the inked part of the line box is textured; rows run top first in the box.
  const glm::vec2 partLow{static_cast<float>(img.left), static_cast<float>(img.height - img.top - img.partHeight)};
  const glm::vec2 partSize{static_cast<float>(img.partWidth), static_cast<float>(img.partHeight)};
  glm::vec2 c[4];
  const bool exact = f.IsTranslation();
  if (exact) {
    const glm::vec2 ll = glm::round(f.ToScreen({x, y})) + partLow;
    c[0] = ll;
    c[1] = ll + glm::vec2(partSize.x, 0);
    c[2] = ll + partSize;
    c[3] = ll + glm::vec2(0, partSize.y);
  } else {
    f.Corners({x + partLow.x / f.scale, y + partLow.y / f.scale, partSize.x / f.scale, partSize.y / f.scale}, c);
  }
  gGfx.batch.Quad(img.texture, c, {0, 0}, {1, 1}, color, exact);
}

void DrawText(const Text& t, const ui::Frame& f, glm::vec4 tint) {
  if (t.text.empty()) return;
  const glm::vec4 color = Premultiply(t.color * tint);
  if (color.a <= 0.0f) return;
  const int px = static_cast<int>(std::lround(static_cast<float>(t.fontSize) * f.scale));
  if (px < 1) return;
  const int wrapWidth = t.wrap ? std::max(1, static_cast<int>(std::lround(f.rect.w * f.scale))) : 0;
  if (const ui::TextImage* img = gGfx.text.Get(t.text, px, t.bold, wrapWidth, HorizontalBand(t.alignment)))
    PlaceText(*img, f, t.alignment, color);
}

// The keyboard's and pad's focus: a gold frame just outside the control, over its widgets.
void DrawFocusMark(const ui::Frame& f) {
  const UiRect& r = f.rect;
  const float t = 6.0f / std::max(f.scale, 0.01f), gap = 4.0f / std::max(f.scale, 0.01f);
  const float x0 = r.x - gap - t, x1 = r.x + r.w + gap, y0 = r.y - gap - t, y1 = r.y + r.h + gap;
  const UiRect bars[4] = {{x0, y0, r.w + 2 * (gap + t), t}, {x0, y1, r.w + 2 * (gap + t), t},
                          {x0, y0 + t, t, y1 - y0 - t}, {x1, y0 + t, t, y1 - y0 - t}};
  for (const UiRect& bar : bars) {
    glm::vec2 c[4];
    f.Corners(bar, c);
    gGfx.batch.Quad(gGfx.batch.White(), c, {0, 0}, {1, 1}, Premultiply({1.0f, 0.82f, 0.2f, 1.0f}));
  }
}

void DrawLabel(const Gui::QueuedLabel& label, float screenHeight) {
  if (label.text.empty()) return;
  const glm::vec4 color = Premultiply(label.style.color);
  if (color.a <= 0.0f || label.style.fontSize < 1) return;
  ui::Frame f;  // screen pixels as they are
  const GuiRect& g = label.rect;
  f.rect = {g.x, screenHeight - g.y - g.height, g.width, g.height};
  if (const ui::TextImage* img =
          gGfx.text.Get(label.text, label.style.fontSize, label.style.bold, 0, HorizontalBand(label.style.alignment)))
    PlaceText(*img, f, label.style.alignment, color);
}

}  // namespace

void Ui::PrefetchFont() { ui::PrefetchFonts(); }

bool Ui::InitGraphics(std::string& error) {
  if (gGfx.ready) return true;
  if (gGfx.failed) {
    error = gGfx.error;
    return false;
  }
  if (!gGfx.batch.Init(error) || !gGfx.text.Init(error)) {
    gGfx.batch.Shutdown();
    gGfx.failed = true;
    gGfx.error = error;  // the caller reports it, once
    return false;
  }
  gGfx.ready = true;
  return true;
}

namespace {

/// Lays the canvases and overlay labels out into the batch (drawn at its End).
void Record(Scene& scene, int targetWidth, int targetHeight) {
  // Layout is in screen pixels; the screen is stretched over the target if the two differ.
  const glm::vec2 screen(Canvas::ScreenSize());
  gGfx.batch.Begin(targetWidth, targetHeight, screen);

  const Button* focused = UiFocus::Focused();
  ui::Walk(scene, [focused](Object& obj, const ui::Frame& f) {
    glm::vec4 tint(1.0f);
    if (const Button* b = obj.GetComponent<Button>(); b && b->Enabled()) tint = b->Tint();
    for (const auto& c : obj.Components()) {
      if (!c->Enabled()) continue;
      if (const auto* img = dynamic_cast<const Image*>(c.get())) DrawImage(*img, f, tint);
      else if (const auto* bar = dynamic_cast<const ProgressBar*>(c.get())) DrawBar(*bar, f, tint);
      else if (const auto* text = dynamic_cast<const Text*>(c.get())) DrawText(*text, f, tint);
    }
    if (focused && &focused->GetObject() == &obj) DrawFocusMark(f);
  });
  for (const Gui::QueuedLabel& label : Gui::Queued()) DrawLabel(label, screen.y);
}

}  // namespace

void Ui::Prepare(Scene& scene, int targetWidth, int targetHeight, std::vector<glm::vec2>& occluders) {
  std::string error;
  if (!gGfx.ready && !InitGraphics(error)) return;  // Draw forgets the labels
  gGfx.occluders = &occluders;
  Record(scene, targetWidth, targetHeight);
  gGfx.occluders = nullptr;
  gGfx.prepared = true;
}

void Ui::Draw(Scene& scene, int targetWidth, int targetHeight) {
  std::string error;
  if (!gGfx.ready && !InitGraphics(error)) {
    Gui::Clear();
    return;
  }
  if (!gGfx.prepared) Record(scene, targetWidth, targetHeight);
  gGfx.prepared = false;
  gGfx.batch.End();
  Gui::Clear();
  gGfx.text.EndFrame();
}

void Ui::ShutdownGraphics() {
  gGfx.text.Shutdown();
  gGfx.batch.Shutdown();
  gGfx = {};
}

}  // namespace eng
