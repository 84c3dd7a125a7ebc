// How far a new player gets on the first run when tapping at random at a human rate (one tap
// every 0.25 to 1 s, tests/field/FirstRun.h), over many such players: the distribution of the
// metres at the first crash, its median and quartiles, and the share past 10 m.
// Run: build/<dir>/bench/first_run_bench [RUNS]   (default 1000)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/field/FirstRun.h"
#include "tests/field/PlayHarness.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  std::string error;
  if (!fieldtest::PlayHarness::Boot(error)) {
    std::fprintf(stderr, "first_run_bench: %s\n", error.c_str());
    return 1;
  }
  fieldtest::PlayHarness h;
  h.SetCommits(false);
  std::vector<int> metres;
  int offRoad = 0;
  for (int i = 0; i < runs; ++i) {
    const fieldtest::FirstRun r = fieldtest::PlayFirstRun(h, 1000u + static_cast<unsigned>(i));
    metres.push_back(r.metres);
    offRoad += r.offRoad;
  }
  std::vector<int> sorted = metres;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()))]; };
  const long past10 = std::count_if(metres.begin(), metres.end(), [](int m) { return m > 10; });
  std::printf("first runs of a random tapper (a tap every 0.25-1 s): %d runs\n", runs);
  std::printf("metres at the first crash: median %d, quartiles %d and %d, 90th percentile %d, longest %d\n", at(0.5),
              at(0.25), at(0.75), at(0.9), sorted.back());
  std::printf("past 10 m: %.1f %%; the ball off the road: %d\n", 100.0 * past10 / runs, offRoad);
  std::printf("%9s %6s %6s\n", "metres", "runs", "share");
  for (int m = 0; m <= sorted.back(); ++m) {
    const long n = std::count(metres.begin(), metres.end(), m);
    if (n) std::printf("%9d %6ld %5.1f%%\n", m, n, 100.0 * n / runs);
  }
  return 0;
}
