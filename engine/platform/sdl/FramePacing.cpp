// Frame pacing: sleeping to the next frame's tick, or letting a swap that waits for the display
// pace the frames once it is seen to wait.
#include <algorithm>
#include <bit>
#include <chrono>
#include <thread>

#include "engine/platform/Log.h"
#include "engine/platform/sdl/WindowImpl.h"

namespace eng {

std::chrono::steady_clock::time_point NextFrameTick(std::chrono::steady_clock::time_point last,
                                                    std::chrono::steady_clock::time_point now,
                                                    std::chrono::steady_clock::duration period) {
  // Sleeping a whole period after a frame that took 17 ms would halve the frame rate; racing
  // to catch up missed ticks would not help either. The first frame is due at once: nothing was
  // drawn a period before it to space it from (a launch waited 16 ms for nothing).
  if (last == std::chrono::steady_clock::time_point{}) return now;
  return std::max(last + period, now);
}

bool SwapPacing::Observe(Duration sinceLastFrame, Duration period) {
  if (state_ == State::Off || state_ == State::DoesNotWait) return false;
  constexpr unsigned kMask = (1u << kWindow) - 1;
  const bool fast = sinceLastFrame * 10 < period * 9;
  fast_ = ((fast_ << 1) | (fast ? 1u : 0u)) & kMask;
  seen_ = std::min(seen_ + 1, kWindow);
  const State before = state_;
  if (std::popcount(fast_) >= kFastToDistrust) state_ = State::DoesNotWait;
  else if (state_ == State::Unproven && seen_ == kWindow) state_ = State::Waits;
  return state_ != before;
}

void Window::Pace(int fps) {
  Impl& s = *impl_;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  if (fps <= 0) {
    s.nextTick = s.frameStart = {};
    return;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  if (s.frameStart != Clock::time_point{} && s.pacing.Observe(now - s.frameStart, period)) {
    if (s.pacing.state() == SwapPacing::State::Waits)
      log::Info("window: swaps wait for the display; vsync paces the frames");
    else
      log::Info("window: swaps come faster than the target frame rate (no wait for the display, or a faster "
                "display); the game paces its frames");
  }
  if (s.pacing.Sleeps())
    s.nextTick = NextFrameTick(s.nextTick, now, period);
  else  // the swap paces; this only holds back a swap that returned far too early
    s.nextTick = s.frameStart == Clock::time_point{} ? now : std::max(now, s.frameStart + SwapPacing::MinimumGap(period));
  if (s.nextTick > now) {
    std::this_thread::sleep_until(s.nextTick);
    s.frameStart = Clock::now();
  } else {
    s.frameStart = now;
  }
}

bool Window::VsyncActive() const {
#ifdef __EMSCRIPTEN__
  return impl_->vsync;
#else
  return impl_->pacing.state() == SwapPacing::State::Waits;
#endif
}

}  // namespace eng
