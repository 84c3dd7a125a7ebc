/*
 * Keeps the layer names in one list where a name's position is its id: Declare fixes the ids and
 * the lookups only read them.
 */
#include "engine/core/Layer.h"

#include <cassert>

namespace eng {
namespace {
std::vector<std::string>& Names() {
  static std::vector<std::string> names{"Default"};
  return names;
}
}  // namespace

void Layers::Declare(const std::vector<std::string>& names) {
  assert(names.size() < static_cast<size_t>(kMax) && "too many layers: Layers::kMax counts Default too");
  auto& all = Names();
  // Resetting to "Default" first keeps it at id 0, so names[0] gets id 1. An id kept from an
  // earlier declaration may now name another layer.
  all.assign(1, "Default");
  all.insert(all.end(), names.begin(), names.end());
}

std::optional<LayerId> Layers::Find(std::string_view name) {
  const auto& all = Names();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == name) return LayerId{static_cast<uint8_t>(i)};
  return std::nullopt;
}

const std::string& Layers::Name(LayerId id) {
  static const std::string none;
  const auto& all = Names();
  return id.value < all.size() ? all[id.value] : none;
}

std::string Layers::List() {
  std::string out;
  for (const auto& n : Names()) out += (out.empty() ? "'" : ", '") + n + "'";
  return out;
}

}  // namespace eng
