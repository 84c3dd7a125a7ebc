// Main-thread cost of the end-of-frame commit of saved values: three entries a frame (a value,
// its check and its key index, as one saved-value write leaves), 300 frames paced at 60 Hz, on a
// store in a temporary folder (or the folder given). "waited" is a frame that waits for the
// file (Flush(), what every frame did before the writer thread); "handed" is the frame's
// Commit(), which hands the writes to the writer thread.
// Usage: prefs_bench [FOLDER]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/Prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median = 0, p90 = 0, max = 0;  // milliseconds
};

Figures Run(const std::filesystem::path& file, bool wait) {
  auto prefs = eng::Prefs::Open(file);
  std::vector<double> ms;
  const auto frame = std::chrono::microseconds(16667);
  auto next = Clock::now();
  for (int n = 1; n <= 300; ++n) {
    prefs->SetInt("coin", n);
    prefs->SetString("coin_encryption_check", std::to_string(n * 7919) + "0123456789abcdef0123456789");
    prefs->SetInt("coin_used_key", n % 5);
    const auto t0 = Clock::now();
    if (wait) prefs->Flush();
    else prefs->Commit();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    next += frame;
    std::this_thread::sleep_until(next);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir =
      argc > 1 ? std::filesystem::path(argv[1])
               : std::filesystem::temp_directory_path() / ("prefs_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const Figures waited = Run(dir / "waited.sqlite", true);
  const Figures handed = Run(dir / "handed.sqlite", false);
  if (argc <= 1) std::filesystem::remove_all(dir);
  std::printf("commit of a frame's saved values on the main thread, 300 frames (ms):\n");
  std::printf("  waited for the file (before): median %.3f  p90 %.3f  max %.3f\n", waited.median, waited.p90,
              waited.max);
  std::printf("  handed to the writer (after): median %.3f  p90 %.3f  max %.3f\n", handed.median, handed.p90,
              handed.max);
  std::printf("goal: the frame never waits for fsync; handed median under 0.05 ms, max under 1 ms\n");
  return 0;
}
