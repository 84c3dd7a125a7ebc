#include "presentation/FrameChecker.h"

#include <limits>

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

void FrameChecker::Update() { deltaTime += (eng::Time::DeltaTime() - deltaTime) * 0.1f; }

void FrameChecker::OnGUI() {
  msec = deltaTime * 1000.0f;
  // A clock that has not moved yet reads as an endless rate (no division by zero).
  fps = deltaTime > 0.0f ? 1.0f / deltaTime : std::numeric_limits<float>::infinity();
  if (fps < worstFps) worstFps = fps;
  text = fmt::format("{:.1f}ms ({:.1f}) //worst : {:.1f}", msec, fps, worstFps);
  eng::Gui::Label(rect, text, style);
}

eng::Routine FrameChecker::worstReset() {
  while (true) {
    co_await eng::WaitSeconds(15.0f);
    worstFps = 100.0f;
  }
}
