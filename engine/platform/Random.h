#pragma once
// The game's one random source. Seeded once at start-up (--seed, or from the clock), so a
// headless run with a fixed seed repeats exactly. Main thread only.
#include <cstdint>

namespace eng {

class Random {
 public:
  /// Re-seeds the source; the same seed gives the same sequence.
  static void Seed(uint64_t seed);
  /// The seed given last (recorded with a run, to say which launch it came from).
  static uint64_t LastSeed();
  /// A uniformly random integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  /// A uniformly random float in [minInclusive, maxInclusive], both ends possible.
  static float Range(float minInclusive, float maxInclusive);
  /// A uniformly random float in [0, 1].
  static float Value();
};

}  // namespace eng
