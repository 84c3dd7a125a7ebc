/*
 * Draws every number from one shared engine, so a seed fixes the sequence only if the calls also
 * keep their order.
 */
#include "engine/platform/Random.h"

#include <random>

namespace eng {
namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 engine{0x5eed5eedULL};
  return engine;
}
// Starts equal to the engine's own seed, so LastSeed is right even before Seed is called.
uint64_t gLastSeed = 0x5eed5eedULL;
}  // namespace

void Random::Seed(uint64_t seed) {
  gLastSeed = seed;
  Engine().seed(seed);
}
uint64_t Random::LastSeed() { return gLastSeed; }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both ends, hence the minus 1: Range(0, 3) gives 0, 1 or 2.
  std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
  return dist(Engine());
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  // 24 random bits over a closed grid, so both ends can come out.
  constexpr uint32_t kSteps = (1u << 24) - 1;
  std::uniform_int_distribution<uint32_t> dist(0, kSteps);
  const float t = static_cast<float>(dist(Engine())) / static_cast<float>(kSteps);
  return minInclusive + (maxInclusive - minInclusive) * t;
}

float Random::Value() { return Range(0.0f, 1.0f); }

}  // namespace eng
