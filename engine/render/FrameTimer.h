#pragma once
// Private to engine/render: frame times for the benchmarks. Rules: on only when
// SPINDREL_FRAME_TIMES is set (and not "0") at Init; then each Present finishes the frame
// (glFinish: the rasteriser works behind the calls) and logs one line with the draw's wall and
// CPU time (all threads, and the main thread's part) and the frame's counts. bench/draw_bench.sh reads those lines; keep their wording.
#include <chrono>
#include <cstdint>

namespace eng {
struct FrameStats;
}

namespace eng::render_detail {

class FrameTimer {
 public:
  /// Reads the switch from the environment.
  void Init();
  bool On() const { return on_; }
  /// The frame's draw begins (DrawScene).
  void Start();
  /// The frame is presented: finish it and log its times.
  void Finish(const FrameStats& stats);

 private:
  bool on_ = false;
  uint64_t frameNumber_ = 0;
  std::chrono::steady_clock::time_point drawStart_{}, lastDrawStart_{};
  double drawStartCpu_ = 0.0, drawStartMainCpu_ = 0.0;
};

}  // namespace eng::render_detail
