/*
 * Turns a calendar date into a repeatable run. ParseDate and Today give the date as one number,
 * SeedOf mixes it into a seed, and StageOrder and Track each start a fresh generator from that
 * seed, so neither depends on the other having been called.
 */
#include "replay/Daily.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace replay::daily {

namespace {

uint64_t Next(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Uniform in [0, bound) without the bias of a plain remainder.
uint64_t Below(uint64_t& state, uint64_t bound) {
  // The limit is a multiple of bound, so every remainder is equally likely: for bound 20 the top
  // 16 values are drawn again. bound must not be zero.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  for (;;) {
    const uint64_t v = Next(state);
    if (v < limit) return v % bound;
  }
}

}  // namespace

uint32_t ParseDate(const char* text) {
  if (!text) return 0;
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The extra %c catches trailing text: 2024-03-09x fills four fields and is refused.
  if (std::sscanf(text, "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return 0;
  if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
  return static_cast<uint32_t>(y * 10000 + m * 100 + d);
}

uint32_t Today() {
  if (const uint32_t given = ParseDate(std::getenv("SPINDREL_TODAY"))) return given;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return static_cast<uint32_t>((utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday);
}

int SecondsLeftToday() {
  if (ParseDate(std::getenv("SPINDREL_TODAY"))) return 12 * 3600;  // a given day stands at its noon
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return 86400 - (utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
}

uint64_t SeedOf(uint32_t yyyymmdd) {
  uint64_t state = 0x5350494E4452454Cull ^ yyyymmdd;  // "SPINDREL"
  return Next(state);
}

std::vector<int> StageOrder(uint64_t seed, int n) {
  std::vector<int> order;
  for (int i = 0; i < n; ++i) order.push_back(i);
  uint64_t state = seed;
  // i + 1 lets an entry stay where it is; without it some orders could never come out.
  for (int i = n - 1; i > 0; --i) std::swap(order[static_cast<size_t>(i)], order[Below(state, static_cast<uint64_t>(i) + 1)]);
  return order;
}

int Track(uint64_t seed, int tracks) {
  uint64_t state = seed ^ 0x747261636Bull;  // "track"
  return tracks > 0 ? static_cast<int>(Below(state, static_cast<uint64_t>(tracks))) : 0;
}

}  // namespace replay::daily
