// Canvas scaling, layout boxes and the layout walk. No GL, no fonts: headless runs use all of it.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutBox.h"
#include "engine/ui/UiLayout.h"

namespace eng {

namespace {
// Turns the object hierarchy into frames that place each box on screen. A canvas yields the root
// frame, whose scale derives from the shared screen size held here, and a child's frame follows
// from its parent's by anchors, pivot, local position, rotation and scale. Walk goes from the
// canvases downwards, while FrameOf climbs from one object to its nearest canvas and composes back
// down through the same ChildFrame. Frames are not cached, so a new screen size or a moved box
// shows in the next call.
glm::ivec2 gScreen{720, 1280};
}  // namespace

// --- Canvas ---

ENG_DEFINE_COMPONENT(Canvas, "Canvas")

void Canvas::Reflect(TypeBuilder<Canvas>& b) {
  b.Field("referenceWidth", &Canvas::referenceWidth);
  b.Field("referenceHeight", &Canvas::referenceHeight);
  b.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  b.Field("expand", &Canvas::expand);
  b.Field("clickSource", &Canvas::clickSource);
  b.Field("clickClip", &Canvas::clickClip);
}

// Held at one pixel or more, because Scale takes logarithms of these and Size divides by the
// result.
void Canvas::SetScreenSize(int width, int height) { gScreen = {std::max(width, 1), std::max(height, 1)}; }
glm::ivec2 Canvas::ScreenSize() { return gScreen; }

// In between, the ratios are blended as logarithms: a 1440 by 1280 screen against a 720 by 1280
// reference at match 0.5 has logarithms 1 and 0, giving 2^0.5, about 1.414.
float Canvas::Scale() const {
  const float refW = referenceWidth > 0.0f ? referenceWidth : 720.0f;
  const float refH = referenceHeight > 0.0f ? referenceHeight : 1280.0f;
  const float byWidth = std::log2(static_cast<float>(gScreen.x) / refW);
  const float byHeight = std::log2(static_cast<float>(gScreen.y) / refH);
  // The smaller ratio lets the whole reference area fit: 1080 by 1280 against 720 by 1280 gives
  // min(1.5, 1) = 1, and Size grows to 1080 by 1280 units.
  if (expand) return std::min(static_cast<float>(gScreen.x) / refW, static_cast<float>(gScreen.y) / refH);
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Exact at the ends, so a 1080-wide screen scales by exactly 1.5.
  if (match == 0.0f) return static_cast<float>(gScreen.x) / refW;
  if (match == 1.0f) return static_cast<float>(gScreen.y) / refH;
  return std::exp2(byWidth + (byHeight - byWidth) * match);
}

glm::vec2 Canvas::Size() const { return glm::vec2(gScreen) / Scale(); }

// --- LayoutBox ---

ENG_DEFINE_COMPONENT(LayoutBox, "LayoutBox")

void LayoutBox::Reflect(TypeBuilder<LayoutBox>& b) {
  b.Field("anchorMin", &LayoutBox::anchorMin);
  b.Field("anchorMax", &LayoutBox::anchorMax);
  b.Field("pivot", &LayoutBox::pivot);
  b.Field("size", &LayoutBox::size);
  b.Property<glm::vec2>(
      "anchoredPosition", [](const LayoutBox& l) { return l.AnchoredPosition(); },
      [](LayoutBox& l, const glm::vec2& p) { l.SetAnchoredPosition(p); });
}

glm::vec2 LayoutBox::AnchoredPosition() const { return glm::vec2(GetObject().LocalPosition()); }

void LayoutBox::SetAnchoredPosition(glm::vec2 p) {
  const glm::vec3 old = GetObject().LocalPosition();
  GetObject().SetLocalPosition({p.x, p.y, old.z});
}

// --- Frames ---

namespace ui {

bool Frame::FromScreen(glm::vec2 px, glm::vec2& out) const {
  const float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  // A box squashed flat, such as one with a local scale of 0 on an axis, has no inverse; out is
  // left alone and TopmostAt counts it as a miss.
  if (std::abs(det) < 1e-12f || scale <= 0.0f) return false;
  out = glm::inverse(m) * (px / scale - t);
  return true;
}

bool Frame::IsTranslation() const {
  constexpr float eps = 1e-5f;
  return std::abs(m[0][0] - 1.0f) < eps && std::abs(m[1][1] - 1.0f) < eps && std::abs(m[0][1]) < eps &&
         std::abs(m[1][0]) < eps;
}

void Frame::Corners(const UiRect& r, glm::vec2 out[4]) const {
  out[0] = ToScreen({r.x, r.y});
  out[1] = ToScreen({r.x + r.w, r.y});
  out[2] = ToScreen({r.x + r.w, r.y + r.h});
  out[3] = ToScreen({r.x, r.y + r.h});
}

UiRect Frame::ScreenBounds() const {
  glm::vec2 c[4];
  Corners(rect, c);
  glm::vec2 lo = c[0], hi = c[0];
  // Rotation can make any corner the outermost, so all four are compared; a 100 by 100 box turned
  // by 45 degrees has bounds of about 141 by 141 at scale 1.
  for (const auto& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Frame CanvasFrame(const Canvas& canvas) {
  Frame f;
  f.scale = canvas.Scale();
  const glm::vec2 size = canvas.Size();
  f.rect = {0.0f, 0.0f, size.x, size.y};
  return f;
}

Frame ChildFrame(const Object& child, const Frame& parent) {
  // A nested canvas starts again from the screen, ignoring the parent's frame and its own box and
  // transform, even when it is disabled.
  if (const Canvas* c = child.GetComponent<Canvas>()) return CanvasFrame(*c);

  // No layout box: stretch over the parent.
  glm::vec2 anchorMin{0.0f}, anchorMax{1.0f}, pivot{0.5f}, sizeDelta{0.0f};
  if (const LayoutBox* box = child.GetComponent<LayoutBox>()) {
    anchorMin = box->anchorMin;
    anchorMax = box->anchorMax;
    pivot = box->pivot;
    sizeDelta = box->size;
  }
  const UiRect& p = parent.rect;
  const glm::vec2 lo = p.Min() + anchorMin * p.Size();
  const glm::vec2 hi = p.Min() + anchorMax * p.Size();
  // On a 720 wide canvas, anchors 0 to 1 with size -40 give a width of 680; a pivot of 0.5 then
  // lands at 360, and the box runs from -340 to 340 around it.
  const glm::vec2 size = (hi - lo) + sizeDelta;
  const glm::vec2 pivotAt = lo + (hi - lo) * pivot + glm::vec2(child.LocalPosition());

  // Rotation and scale about the pivot, seen straight on (a turn about x or y squashes).
  const glm::mat3 rot = glm::mat3_cast(child.LocalRotation());
  const glm::vec3 s = child.LocalScale();
  const glm::mat2 local{glm::vec2(rot[0]) * s.x, glm::vec2(rot[1]) * s.y};

  Frame f;
  f.scale = parent.scale;
  f.m = parent.m * local;
  f.t = parent.m * pivotAt + parent.t;
  // Measured from the pivot, which is therefore the origin that m leaves in place; t alone moves
  // it.
  f.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  return f;
}

namespace {

void WalkUi(Object& obj, const Frame& frame, const std::function<void(Object&, const Frame&)>& visit) {
  // Parents come before children and siblings keep their order, which TopmostAt relies on.
  visit(obj, frame);
  for (Object* child : obj.Children()) {
    if (!child->ActiveSelf() || child->IsTemplate()) continue;
    WalkUi(*child, ChildFrame(*child, frame), visit);
  }
}

void FindCanvases(Object& obj, const std::function<void(Object&, const Frame&)>& visit) {
  if (!obj.ActiveInHierarchy() || obj.IsTemplate()) return;
  if (const Canvas* c = obj.GetComponent<Canvas>(); c && c->Enabled()) {
    WalkUi(obj, CanvasFrame(*c), visit);
    // WalkUi already covers nested canvases, so searching further would visit them twice. A
    // disabled canvas does not stop the search.
    return;
  }
  for (Object* child : obj.Children()) FindCanvases(*child, visit);
}

}  // namespace

void Walk(const Scene& scene, const std::function<void(Object&, const Frame&)>& visit) {
  for (Object* root : scene.Roots()) FindCanvases(*root, visit);
}

bool FrameOf(const Object& object, Frame& out) {
  // The chain from the nearest canvas down to the object.
  std::vector<const Object*> chain;
  const Canvas* canvas = nullptr;
  for (const Object* o = &object; o; o = o->Parent()) {
    chain.push_back(o);
    if ((canvas = o->GetComponent<Canvas>())) break;
  }
  if (!canvas) return false;
  Frame f = CanvasFrame(*canvas);
  // The last entry is the canvas's own object, already covered by CanvasFrame, so it is skipped.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) f = ChildFrame(**it, f);
  out = f;
  return true;
}

}  // namespace ui
}  // namespace eng
