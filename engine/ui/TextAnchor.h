#pragma once
// Where a text sits inside its rectangle: shared by the Text widget and the overlay labels.
#include "engine/core/Reflection.h"

namespace eng {

/// Vertical band first (upper, middle, lower), then horizontal (left, center, right).
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

/// 0 left, 1 center, 2 right.
inline int HorizontalBand(TextAnchor a) { return static_cast<int>(a) % 3; }
/// 0 upper, 1 middle, 2 lower.
inline int VerticalBand(TextAnchor a) { return static_cast<int>(a) / 3; }

}  // namespace eng

ENG_ENUM(eng::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
         "LowerLeft", "LowerCenter", "LowerRight")
