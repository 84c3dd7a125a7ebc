#pragma once
// A headless game for the field's tests: the play scene built from the generated scene file,
// run frame by frame through the game's own frame function, with scripted taps.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"

class GameMnger;
class BallControl;

namespace fieldtest {

class PlayHarness {
 public:
  /// Registers types, loads settings and compiles the play scene once per process; false and
  /// a reason when something is missing.
  static bool Boot(std::string& error);
  /// Ends whatever the last launch left running (scene, routines, calls, tweens, bodies).
  ~PlayHarness();

  /// A fresh launch: clocks, routines, tweens, physics and saved values cleared, the play scene
  /// built and its first frame run (the manager's start-up).
  void Launch();
  /// One frame of 1/60 s real time; a tap goes down in this frame when tap is true (and comes
  /// up in the next); the back key goes down in it when back is true.
  void Frame(bool tap = false, bool back = false);
  /// A press of a shown UI control as a player's tap: down on its centre in this frame, up in
  /// the next (where the control acts); false, with no frame run, when it is not on screen.
  bool Click(const eng::Object& control);
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  /// Runs frames until the game clock reaches t (seconds of game time).
  void RunUntilGameTime(double t);

  /// Whether each frame commits the saved values to the file (the default). A search that
  /// forks the game turns it off: a copy of the process must not write the parent's file.
  void SetCommits(bool on);

  /// Where the road ends for the ball: the smallest |x| of a fence's inner face. A ball whose
  /// centre gets this far out has gone past the point where a fence throws it back.
  float RoadEdge() const;

  GameMnger& Gm() const;
  BallControl& Ball() const;
  eng::Object& Cylinder() const;
  /// The stage group templates as the manager holds them.
  std::vector<eng::Object*> Templates() const;
};

/// When each piece of a stage group template reaches the ball, seconds after the group's first
/// release at time scale 1, read from the template's layout and its boxes' waits.
struct TemplateTiming {
  double lastArrival = 0.0;   ///< the last piece
  double firstArrival = 0.0;  ///< the first piece
  int boxes = 0;
  int pieces = 0;
};
TemplateTiming TimingOf(const eng::Object& templ, const eng::Object& cylinder, const eng::Object& ball);

}  // namespace fieldtest

namespace fieldtest {
/// Stage group templates in the generated play scene file (read without building it; 0 when
/// the file is missing).
int CountTemplates();
}  // namespace fieldtest
