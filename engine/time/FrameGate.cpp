#include "engine/time/FrameGate.h"

#include <algorithm>

namespace eng {

bool FrameGate::Due(double nowMs, int targetFps) {
  const double interval = started_ ? nowMs - last_ : 0.0;
  last_ = nowMs;
  if (!started_ || targetFps <= 0) {
    started_ = true;
    credit_ = 0;
    return true;
  }
  const double period = 1000.0 / targetFps;
  credit_ += interval;
  // A frame's slot goes to the refresh nearest to it: at 120 Hz every second refresh, at 90 Hz
  // two of three. What is left over carries, so the frames average the target exactly.
  if (credit_ + interval / 2 < period) return false;
  credit_ -= period;
  // A slow display or a stall (a hidden page gets no refreshes) banks nothing for later.
  credit_ = std::min(credit_, period / 2);
  return true;
}

}  // namespace eng
