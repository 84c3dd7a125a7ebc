#pragma once
// A new player who taps at random at a human rate: one tap every 0.25 to 1 s, from the moment
// the run starts (the tap guide showing), with no eye for the road. Plays a first run on a fresh
// launch (no best score, level 0) until the ball first crashes.
#include <cmath>
#include <random>

#include "engine/platform/Random.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"
#include "tests/field/PlayHarness.h"

namespace fieldtest {

struct FirstRun {
  int metres = 0;
  bool offRoad = false;  ///< the ball got past a fence
};

/// Plays one first run with the random tapper of `seed`; stops early once the score reaches
/// `enough` metres (counted as reaching them).
inline FirstRun PlayFirstRun(PlayHarness& h, unsigned seed, int enough = 100000) {
  h.Launch();
  GameMnger& gm = h.Gm();
  eng::Random::Seed(seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> gap(15, 60);  // frames of 1/60 s
  const float edge = h.RoadEdge();
  const eng::Object& ball = h.Ball().GetObject();
  gm.GameStart();
  int next = gap(rng);
  for (int f = 0; f < 60 * 60 * 30; ++f) {
    const bool tap = f == next;
    if (tap) next += gap(rng);
    h.Frame(tap);
    if (std::abs(ball.Position().x) >= edge) return {gm.Num_Score, true};
    if (gm.GS != GameState::Gameplay || gm.Num_Score >= enough) break;
  }
  return {gm.Num_Score, false};
}

}  // namespace fieldtest
