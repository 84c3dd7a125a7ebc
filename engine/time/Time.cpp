/*
 * Holds one shared clock that BeginFrame steps; the getters just read the stored values, so
 * BeginFrame must run before a frame's game code reads them.
 */
#include "engine/time/Time.h"

#include <algorithm>

namespace eng {
namespace {
struct Clock {
  float delta = 0.0f;
  float unscaledDelta = 0.0f;
  double gameTime = 0.0;
  double realTime = 0.0;
  uint64_t frame = 0;
  float scale = 1.0f;
  int targetFps = 60;
  bool held = false;
};
Clock& C() {
  static Clock c;
  return c;
}
}  // namespace

float Time::DeltaTime() { return C().delta; }
float Time::UnscaledDeltaTime() { return C().unscaledDelta; }
double Time::GameTime() { return C().gameTime; }
double Time::RealTime() { return C().realTime; }
uint64_t Time::FrameCount() { return C().frame; }
float Time::TimeScale() { return C().scale; }
void Time::SetTimeScale(float scale) { C().scale = std::max(0.0f, scale); }
void Time::SetHeld(bool held) { C().held = held; }
bool Time::Held() { return C().held; }
int Time::TargetFrameRate() { return C().targetFps; }
void Time::SetTargetFrameRate(int fps) { C().targetFps = fps; }

void Time::BeginFrame(float realSeconds) {
  Clock& c = C();
  // A 0.25 s gap counts as 0.1 s, and a negative one as 0, so neither clock steps back here.
  c.unscaledDelta = std::clamp(realSeconds, 0.0f, kMaxFrameTime);
  c.delta = c.held ? 0.0f : c.unscaledDelta * c.scale;
  c.gameTime += c.delta;
  c.realTime += c.unscaledDelta;
  ++c.frame;
}

// Also drops the time scale, target rate and hold.
void Time::Reset() { C() = Clock{}; }

// Leaves delta alone; the next BeginFrame adds to this value.
void Time::SetGameTime(double seconds) { C().gameTime = seconds; }

}  // namespace eng
