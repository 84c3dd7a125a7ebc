#pragma once
// Private to engine/render: the software rasteriser's threads, one to a core.
//
// Mesa's llvmpipe draws with N threads ("llvmpipe-0" .. "llvmpipe-<N-1>") that sleep between
// frames and wake together when a frame is flushed. When the process may use exactly N cores,
// Linux often wakes both on one core and, since they ran there a moment ago, does not move one
// to the core the main thread has just left idle: that frame is drawn by one core at half
// speed (on two pinned cores, one frame in six). Each thread then gets a core of its own; with
// spare cores the scheduler finds an idle one itself, and nothing is changed.
#include <string>
#include <vector>

namespace eng::render_detail {

struct NamedThread {
  int tid = 0;
  std::string name;
};

struct ThreadCore {
  int tid = 0;
  int core = 0;
  bool operator==(const ThreadCore&) const = default;
};

/// Which rasteriser thread goes to which core: thread k (by its number) to the k-th allowed
/// core, when there are as many rasteriser threads as allowed cores (and more than one); else
/// none. Threads of other names are left alone.
std::vector<ThreadCore> PlanRasteriserCores(const std::vector<NamedThread>& threads, const std::vector<int>& allowedCores);

/// Applies the plan to this process's threads (Linux; elsewhere nothing); returns how many
/// threads were pinned.
int SpreadRasteriserThreads();

}  // namespace eng::render_detail
