#include "presentation/FrameChecker.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/platform/Application.h"
#include "engine/time/Time.h"

ENG_DEFINE_COMPONENT(FrameChecker, "FrameChecker")

void FrameChecker::Reflect(eng::TypeBuilder<FrameChecker>& b) {
  b.Field("deltaTime", &FrameChecker::deltaTime);
  b.Field("msec", &FrameChecker::msec);
  b.Field("fps", &FrameChecker::fps);
  b.Field("worstFps", &FrameChecker::worstFps);
  b.Field("text", &FrameChecker::text);
  // Read-only views of the overlay's place and look: (x, y, width, height) and the font size.
  b.Property<glm::vec4>(
      "rect", [](const FrameChecker& c) { return glm::vec4(c.rect.x, c.rect.y, c.rect.width, c.rect.height); }, {});
  b.Property<int>("fontSize", [](const FrameChecker& c) { return c.style.fontSize; }, {});
  b.Property<glm::vec4>("textColor", [](const FrameChecker& c) { return c.style.color; }, {});
}

void FrameChecker::Awake() {
  const int w = eng::Screen::Width();
  const int h = eng::Screen::Height();
  const int s = h * 4 / 100;
  rect = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(s)};
  style = eng::GuiStyle{};
  style.alignment = eng::TextAnchor::UpperLeft;
  style.fontSize = s;
  style.color = {0.0f, 1.0f, 1.0f, 1.0f};
}

// The reset routine begins with the component (a routine needs its owner live, which it first
// is right after Awake).
void FrameChecker::OnEnable() {
  if (resetBegun_) return;
  resetBegun_ = true;
  eng::Routines::Start(*this, "worstReset", worstReset());
}

// A frame in which the game clock stood still (a held run, the video, a paused window) has no
// frame time to measure: counted as 0 it pulled the smoothed time towards 0 and the rate off
// to billions. Such frames leave the smoothing as it was.
void FrameChecker::Update() {
  const float frame = eng::Time::DeltaTime();
  if (frame > 0.0f) deltaTime += (frame - deltaTime) * 0.1f;
}

namespace {
// The line stays one line across the screen whatever a number reads.
float Shown(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 9999.9f) : 9999.9f; }
}  // namespace

void FrameChecker::OnGUI() {
  msec = deltaTime * 1000.0f;
  // Before the clock has moved there is no rate yet: 0, and the worst rate keeps its value.
  fps = deltaTime > 0.0f ? 1.0f / deltaTime : 0.0f;
  if (deltaTime > 0.0f && fps < worstFps) worstFps = fps;
  text = fmt::format("{:.1f}ms ({:.1f}) //worst : {:.1f}", Shown(msec), Shown(fps), Shown(worstFps));
  eng::Gui::Label(rect, text, style);
}

eng::Routine FrameChecker::worstReset() {
  while (true) {
    co_await eng::WaitSeconds(15.0f);
    worstFps = 100.0f;
  }
}
