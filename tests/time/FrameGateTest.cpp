// The gate that holds a display's refreshes to the target frame rate: over ten seconds of a
// display at a given rate, how many refreshes ran a game frame, and how far apart they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/time/FrameGate.h"

namespace {

TEST(FrameGate, HoldsEveryDisplayToTheTargetAndNoFaster) {
  struct Case {
    const char* what;
    double hz;
    std::vector<double> jitterMs;  // added to the refreshes in turn
    int target;
    int frames;      // game frames in 10 s
    double minGapMs; // between two game frames, at least
    double maxGapMs; // and at most
  };
  const Case cases[] = {
      {"60 Hz runs every refresh", 60, {0}, 60, 600, 16.6, 16.7},
      {"60 Hz with the browser's jitter still runs every refresh", 60, {1.5, -1.5, 2.0, -2.0, 0}, 60, 600, 12.0, 21.0},
      {"120 Hz runs every second refresh", 120, {0}, 60, 600, 16.6, 16.7},
      {"120 Hz with jitter", 120, {0.7, -0.7, 0.3, -0.3}, 60, 600, 14.0, 19.0},
      {"90 Hz runs two refreshes of three", 90, {0}, 60, 600, 11.1, 22.3},
      {"144 Hz", 144, {0}, 60, 600, 13.8, 20.9},
      {"240 Hz runs every fourth refresh", 240, {0}, 60, 600, 16.6, 16.7},
      {"a 50 Hz display runs every refresh (it cannot go faster)", 50, {0}, 60, 500, 19.9, 20.1},
      {"a 30 fps target on a 120 Hz display", 120, {0}, 30, 300, 33.3, 33.4},
      {"no target: every refresh", 120, {0}, -1, 1200, 8.3, 8.4},
  };
  for (const Case& c : cases) {
    eng::FrameGate gate;
    const double interval = 1000.0 / c.hz;
    int frames = 0;
    double last = -1, minGap = 1e9, maxGap = 0;
    const int refreshes = static_cast<int>(10 * c.hz);
    for (int i = 0; i < refreshes; ++i) {
      const double now = 5000.0 + i * interval + c.jitterMs[i % c.jitterMs.size()];
      if (!gate.Due(now, c.target)) continue;
      ++frames;
      if (last >= 0) {
        minGap = std::min(minGap, now - last);
        maxGap = std::max(maxGap, now - last);
      }
      last = now;
    }
    EXPECT_NEAR(frames, c.frames, 1) << c.what;
    EXPECT_GE(minGap, c.minGapMs) << c.what;
    EXPECT_LE(maxGap, c.maxGapMs) << c.what;
  }
}

TEST(FrameGate, AStallBanksNoBurstOfFramesAfterIt) {
  // A hidden page gets no refreshes for a while; when it is back, a 120 Hz display still runs
  // every second refresh, not a catch-up run of one frame a refresh.
  eng::FrameGate gate;
  double now = 0;
  for (int i = 0; i < 120; ++i, now += 1000.0 / 120) gate.Due(now, 60);
  now += 3000;
  EXPECT_TRUE(gate.Due(now, 60));
  int frames = 0;
  for (int i = 1; i <= 120; ++i) frames += gate.Due(now + i * 1000.0 / 120, 60) ? 1 : 0;
  EXPECT_EQ(frames, 60);
}

}  // namespace
