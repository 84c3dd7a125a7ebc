#pragma once
// The daily run: one seed a day from the date in UTC, the same for every player, and what it
// draws (the stage order, the track). Drawn with a generator of its own (splitmix64), never the
// standard library's distributions, so every build on every machine draws the same run.
#include <cstdint>
#include <vector>

namespace replay::daily {

/// Today as YYYYMMDD in UTC. SPINDREL_TODAY=YYYY-MM-DD in the environment stands in for the
/// clock's date (tests, and a player's machine set to the wrong day is not the game's to mend).
uint32_t Today();
/// Seconds left in today (UTC), 1..86400; 12 hours on a day SPINDREL_TODAY gives (its noon).
int SecondsLeftToday();
/// The day's seed.
uint64_t SeedOf(uint32_t yyyymmdd);
/// The day's stage order over n groups: a permutation of 0..n-1.
std::vector<int> StageOrder(uint64_t seed, int n);
/// The day's track, 0..tracks-1.
int Track(uint64_t seed, int tracks);
/// YYYYMMDD of a "YYYY-MM-DD" text; 0 when it is not a date.
uint32_t ParseDate(const char* text);

}  // namespace replay::daily
