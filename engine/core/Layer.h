#pragma once
// Collision layers: a name in scene files, a small id everywhere else. The game declares its
// layers once at start-up ("Default" is always layer 0); the scene loader turns each object's
// "layer" name into its id and refuses a name that was never declared, so contacts compare ids.
//
// Depends on: nothing. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// A declared collision layer; the default value is "Default".
struct LayerId {
  uint8_t value = 0;
  constexpr bool operator==(const LayerId&) const = default;
};

class Layers {
 public:
  /// Most layers a project may declare, "Default" included.
  static constexpr int kMax = 32;
  /// Declares the layers after "Default", in id order (ids 1, 2, ...), replacing an earlier
  /// declaration. Call before scenes are compiled.
  static void Declare(const std::vector<std::string>& names);
  /// The id of a declared layer; nullopt for a name never declared.
  static std::optional<LayerId> Find(std::string_view name);
  /// The layer's name; "" for an id never declared.
  static const std::string& Name(LayerId id);
  /// The declared names, quoted and comma-separated (for error messages).
  static std::string List();
};

}  // namespace eng
