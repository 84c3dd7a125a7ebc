#pragma once
// The game's collision layers, in id order: the one table of their names. Scene files name them
// (an unknown name is refused at load); code compares the ids below, so a misspelt layer does
// not compile.
#include <array>
#include <string_view>

#include "engine/core/Layer.h"

namespace layers {

inline constexpr std::array<std::string_view, 6> kNames{"Default", "Ball", "Coll", "BigColl", "JumpTrigger", "Coin"};

consteval eng::LayerId Id(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return eng::LayerId{static_cast<uint8_t>(i)};
  throw "not one of the game's layers";
}

inline constexpr eng::LayerId Ball = Id("Ball");
inline constexpr eng::LayerId Coll = Id("Coll");
inline constexpr eng::LayerId BigColl = Id("BigColl");
inline constexpr eng::LayerId JumpTrigger = Id("JumpTrigger");
inline constexpr eng::LayerId Coin = Id("Coin");

/// Declares the table to the engine (before any scene is compiled).
void Declare();

}  // namespace layers
