#pragma once
// The game's clips by file name, in the order the game indexes them.
#include <string>
#include <vector>

#include "Synth.h"

namespace gen {

struct Clip {
  std::string name;  ///< file name under assets/audio/
  Samples samples;   ///< mono, kRate, within [-1, 1]
};

/// sfx_0_coin.wav ... sfx_8_best.wav: the ball's effects by index.
std::vector<Clip> EffectClips();
/// music_0_menu.ogg and music_1_run.ogg: seamless loops of 20 s and more.
std::vector<Clip> MusicClips();

}  // namespace gen
