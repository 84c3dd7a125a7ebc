#pragma once
// The looks a player chooses: the 20 track textures (the cylinder's road: surface, lane marks,
// kerb strips and colours) and the 36 ball skins (sphere maps) with a shaded preview of each
// for the skin menu. Track and skin numbers keep their look forever: new ones go at the end.
#include <string>
#include <vector>

#include "tools/gen_textures/Canvas.h"

namespace gen {

constexpr int kTrackCount = 20;
constexpr int kSkinCount = 36;

/// Track i's road texture (256 x 512, repeats along v, u across the cylinder).
Canvas Track(int i);
/// Skin i's sphere map (256 x 128, u around from +z, the first row at the top pole).
Canvas Skin(int i);
/// Skin i as the skin menu shows it: the ball seen from the front, lit from the upper left.
Canvas SkinPreview(int i);
/// Material settings of skin i beyond its texture: specular strength, opacity.
struct SkinFinish {
  float specular = 0.0f;
  float opacity = 1.0f;
};
SkinFinish SkinFinishOf(int i);

}  // namespace gen
