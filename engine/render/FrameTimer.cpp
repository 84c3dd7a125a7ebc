#include "engine/render/FrameTimer.h"

#include <GLES3/gl3.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"

namespace eng::render_detail {
namespace {

/// CPU time of the whole process (every rasteriser thread), or of the calling thread, ms.
double CpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

void FrameTimer::Init() {
  const char* times = std::getenv("SPINDREL_FRAME_TIMES");
  on_ = times && *times && std::strcmp(times, "0") != 0;
}

void FrameTimer::Start() {
  lastDrawStart_ = drawStart_;
  drawStart_ = std::chrono::steady_clock::now();
  drawStartCpu_ = CpuMs();
  drawStartMainCpu_ = CpuMs(CLOCK_THREAD_CPUTIME_ID);
}

void FrameTimer::Finish(const FrameStats& stats) {
  using Ms = std::chrono::duration<double, std::milli>;
  glFinish();  // the frame is drawn only once the rasteriser is done with it
  const auto now = std::chrono::steady_clock::now();
  const double draw = Ms(now - drawStart_).count();
  const double since =
      lastDrawStart_ == std::chrono::steady_clock::time_point{} ? 0.0 : Ms(drawStart_ - lastDrawStart_).count();
  // The main thread's share apart: the rest is the rasteriser's threads.
  log::Info("frame {} drawn in {:.3f} ms ({:.3f} ms since the previous frame began, {:.3f} ms of CPU, {:.3f} ms of it "
            "on the main thread); {} draw calls, {} meshes, {} sprites, {} particles",
            frameNumber_++, draw, since, CpuMs() - drawStartCpu_, CpuMs(CLOCK_THREAD_CPUTIME_ID) - drawStartMainCpu_,
            stats.drawCalls, stats.meshes, stats.sprites, stats.particles);
}

}  // namespace eng::render_detail
