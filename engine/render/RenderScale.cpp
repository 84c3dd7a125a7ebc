#include "engine/render/RenderScale.h"

#include <algorithm>

#include "engine/platform/Log.h"

namespace eng::RenderScale {

namespace {
float gChoice = 0.0f;
bool gAutomatic = false;
Chooser gChooser;
}  // namespace

void SetChoice(float scale) {
  gChoice = scale > 0.0f ? std::clamp(scale, 0.25f, 1.0f) : 0.0f;
  gChooser.Reset();
}

float Choice() { return gChoice; }

void SetAutomatic(bool allowed) {
  gAutomatic = allowed;
  gChooser.Reset();
}

float Current() {
  if (gChoice > 0.0f) return gChoice;
  return gAutomatic ? gChooser.Scale() : 1.0f;
}

void Observe(double busyMs) {
  if (gChoice > 0.0f || !gAutomatic) return;
  if (gChooser.Add(busyMs))
    log::Info("render scale: {:.0f} % of the window (frames took {:.1f} ms)", gChooser.Scale() * 100.0f, busyMs);
}

bool Chooser::Add(double busyMs) {
  frames_[count_++] = busyMs;
  if (count_ < kWindow) return false;
  count_ = 0;  // a second of frames judged; the next second starts afresh, also after a step
  std::array<double, kWindow> sorted = frames_;
  std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
  const double median = sorted[kWindow / 2];
  // A step down that did not make the frames faster (the stretch costs more than the pixels
  // saved) is taken back, and the game goes no lower from then on.
  if (steppedDownFrom_ > 0.0) {
    const double before = steppedDownFrom_;
    steppedDownFrom_ = 0.0;
    if (median > before * kMustGain) {
      floor_ = --step_;
      return true;
    }
  }
  if (median > kDownAboveMs && step_ < floor_) {
    ++step_;
    steppedDownFrom_ = median;
    return true;
  }
  if (step_ > 0) {
    // A frame's cost goes mostly with its pixels: the larger scale's cost, taken whole as pixels
    // (so the guess errs high).
    const double ratio = kSteps[step_ - 1] / kSteps[step_];
    if (median * ratio * ratio < kUpBelowMs) {
      --step_;
      return true;
    }
  }
  return false;
}

void Chooser::Reset() {
  count_ = 0;
  step_ = 0;
  floor_ = static_cast<int>(kSteps.size()) - 1;
  steppedDownFrom_ = 0.0;
}

}  // namespace eng::RenderScale
