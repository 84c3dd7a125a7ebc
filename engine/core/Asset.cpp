/*
 * Turns an asset's type and path into one shared instance. A load looks up the loader registered
 * for the type, then the cache, and only then searches the roots and runs the loader, so roots and
 * loaders have to be set before the first load. The cache holds its own reference: an asset stays
 * in memory until Clear, and after that for as long as someone else holds it.
 */
#include "engine/core/Asset.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace eng {
namespace {
struct Kind {
  std::string name;
  Assets::Loader load;
};
struct State {
  std::vector<std::string> roots;
  std::string root;
  std::unordered_map<std::type_index, Kind> kinds;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
  // Scenes are compiled on a worker while the first one shows, so loads may come from two
  // threads; a loader may load other assets (a material its texture), hence recursive.
  std::recursive_mutex lock;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void Assets::SetRoot(std::string root) {
  // Several roots may be given separated by ':' (generated assets first, then the source folder).
  S().root = root;
  S().roots.clear();
  size_t start = 0;
  // For "gen:assets" the first pass takes "gen" and moves start to 4; the second finds no colon,
  // takes "assets" and ends. Empty parts, as after the colon in "gen:", are dropped.
  while (start <= root.size()) {
    const size_t colon = root.find(':', start);
    const std::string part = root.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!part.empty()) S().roots.push_back(part);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
}
const std::string& Assets::Root() { return S().root; }

void Assets::RegisterRaw(std::type_index type, std::string kindName, Loader load) {
  S().kinds[type] = Kind{std::move(kindName), std::move(load)};
}
bool Assets::HasLoader(std::type_index type) { return S().kinds.count(type) != 0; }

std::shared_ptr<void> Assets::LoadRaw(std::type_index type, const std::string& path, std::string& error) {
  std::lock_guard<std::recursive_mutex> hold(S().lock);
  auto kind = S().kinds.find(type);
  if (kind == S().kinds.end()) {
    error = "no loader for this kind of asset (" + path + ")";
    return nullptr;
  }
  // The key is the path as written, so "a.png" and "./a.png" load separately.
  auto key = std::make_pair(type, path);
  if (auto it = S().cache.find(key); it != S().cache.end()) return it->second;
  const std::string full = Resolve(path);
  if (full.empty()) {
    error = kind->second.name + " '" + path + "' not found under " + (S().root.empty() ? "(no asset folder)" : S().root);
    return nullptr;
  }
  std::string loadError;
  auto asset = kind->second.load(full, loadError);
  if (!asset) {
    error = kind->second.name + " '" + path + "': " + loadError;
    return nullptr;
  }
  // Only successes are stored; after a failure the next request searches and loads again.
  S().cache[key] = asset;
  return asset;
}

std::string Assets::Resolve(const std::string& path) {
  for (const auto& r : S().roots) {
    std::error_code ec;
    const std::string candidate = (std::filesystem::path(r) / path).string();
    // With ec, exists reports an error as false instead of throwing, and the search goes on to the
    // next root.
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  return {};
}

void Assets::Clear() {
  std::lock_guard<std::recursive_mutex> hold(S().lock);
  S().cache.clear();
}

}  // namespace eng
