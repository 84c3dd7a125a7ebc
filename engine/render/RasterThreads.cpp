/*
 * Pins the software rasteriser's threads to cores. SpreadRasteriserThreads collects the allowed
 * cores and the names of the process's threads, and PlanRasteriserCores pairs them without
 * touching the system. It must run once the rasteriser's threads exist, since it sees only those
 * listed at that moment.
 */
#include "engine/render/RasterThreads.h"

#include <algorithm>
#include <cstdlib>

#ifdef __linux__
#include <sched.h>

#include <filesystem>
#include <fstream>
#endif

#include "engine/platform/Log.h"

namespace eng::render_detail {
namespace {

/// N of "llvmpipe-N", or -1.
int RasteriserNumber(const std::string& name) {
  static constexpr std::string_view kPrefix = "llvmpipe-";
  if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
  int n = 0;
  for (size_t i = kPrefix.size(); i < name.size(); ++i) {
    // The bound is tested before the next digit is added, so n ends at 1000009 at most and cannot
    // overflow an int.
    if (name[i] < '0' || name[i] > '9' || n > 100000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

std::vector<ThreadCore> PlanRasteriserCores(const std::vector<NamedThread>& threads, const std::vector<int>& allowedCores) {
  std::vector<std::pair<int, int>> numbered;  // (N, tid)
  for (const NamedThread& t : threads)
    if (const int n = RasteriserNumber(t.name); n >= 0) numbered.emplace_back(n, t.tid);
  if (numbered.size() < 2 || numbered.size() != allowedCores.size()) return {};
  // Sorting by the parsed number puts thread 2 before thread 10, which sorting by name would not.
  // Threads 0 and 1 with allowed cores 5 and 3 give 0 on core 3 and 1 on core 5.
  std::sort(numbered.begin(), numbered.end());
  std::vector<int> cores = allowedCores;
  std::sort(cores.begin(), cores.end());
  std::vector<ThreadCore> plan;
  for (size_t k = 0; k < numbered.size(); ++k) plan.push_back({numbered[k].second, cores[k]});
  return plan;
}

int SpreadRasteriserThreads() {
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cores.push_back(c);
  std::vector<NamedThread> threads;
  std::error_code ec;
  // With ec passed, a directory that cannot be opened gives an empty loop instead of an exception,
  // and so an empty plan.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    NamedThread t;
    t.tid = std::atoi(entry.path().filename().c_str());
    std::ifstream comm(entry.path() / "comm");
    // A thread can end between being listed and being read; it is then skipped.
    if (t.tid > 0 && std::getline(comm, t.name)) threads.push_back(std::move(t));
  }
  int pinned = 0;
  for (const ThreadCore& tc : PlanRasteriserCores(threads, cores)) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(tc.core, &one);
    // A refused pin is logged and the rest still go ahead, so the count can be lower than the
    // plan's size.
    if (sched_setaffinity(tc.tid, sizeof one, &one) == 0) ++pinned;
    else log::Info("renderer: could not keep rasteriser thread {} on core {}", tc.tid, tc.core);
  }
  if (pinned > 0) log::Info("renderer: {} rasteriser threads, one on each of the {} cores allowed", pinned, cores.size());
  return pinned;
#else
  return 0;
#endif
}

}  // namespace eng::render_detail
