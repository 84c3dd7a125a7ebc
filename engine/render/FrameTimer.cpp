#include "engine/render/FrameTimer.h"

#include <GLES3/gl3.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"

namespace eng::render_detail {
namespace {

/// CPU time of the whole process (every rasteriser thread), milliseconds.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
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
}

void FrameTimer::Finish(const FrameStats& stats) {
  using Ms = std::chrono::duration<double, std::milli>;
  glFinish();  // the frame is drawn only once the rasteriser is done with it
  const auto now = std::chrono::steady_clock::now();
  const double draw = Ms(now - drawStart_).count();
  const double since =
      lastDrawStart_ == std::chrono::steady_clock::time_point{} ? 0.0 : Ms(drawStart_ - lastDrawStart_).count();
  log::Info("frame {} drawn in {:.3f} ms ({:.3f} ms since the previous frame began, {:.3f} ms of CPU); {} draw calls, "
            "{} meshes, {} sprites, {} particles",
            frameNumber_++, draw, since, CpuMs() - drawStartCpu_, stats.drawCalls, stats.meshes, stats.sprites,
            stats.particles);
}

}  // namespace eng::render_detail
