#pragma once
// One frame of the game, the only place its phases are written (docs/ARCHITECTURE.md gives the
// order). The main loop, every test harness and every benchmark run their frames through
// RunFrame; what differs between them is what they feed it (platform events or scripted input,
// the real frame time, a draw), never which phases run.
//
// Depends on: engine/core (the current scene), time, input, physics, ui, tween, prefs, outside.
// Main thread only.
#include <cstdint>
#include <optional>

namespace eng {

class Prefs;
class Scene;

/// Headless, off-screen and scenario runs, and the tests, run fixed frames of 1/60 s.
inline constexpr int kHeadlessFramesPerSecond = 60;
inline constexpr float kHeadlessFrame = 1.0f / kHeadlessFramesPerSecond;

/// What one frame is given by whoever runs it. Every member has a headless default: no input,
/// 1/60 s of real time, nothing drawn, nothing saved.
class FrameFeed {
 public:
  virtual ~FrameFeed() = default;
  /// Phase 1, once the last frame's pointer and back-key edges were cleared: platform events
  /// or scripted input go into Input. False ends the run here, before the clock moves.
  virtual bool FeedInput() { return true; }
  /// Phase 2: real seconds this frame lasted, unclamped (the clock clamps them); may wait to
  /// pace the frame rate. nullopt: the game stands still this frame (window in the background).
  virtual std::optional<float> RealSeconds() { return kHeadlessFrame; }
  /// Phase 6, before deferred destroys take effect: a harness may look at what this frame
  /// made and is about to remove (the game looks at nothing here).
  virtual void BeforeEndOfFrame() {}
  /// Phase 6: the saved values to commit at the end of the frame (nullptr: none).
  virtual Prefs* SavedValues() { return nullptr; }
  /// Phase 6: a scene switch took effect; the new scene is current.
  virtual void SceneSwitched(Scene& scene) {}
  /// Phase 7: draws the current scene (headless runs draw nothing).
  virtual void Draw(Scene& scene) {}
};

enum class FrameResult {
  Ran,         ///< every phase ran
  StoodStill,  ///< input was read, but the clock and everything after it stood still
  Ended,       ///< the feed ended the run before the clock moved
};

/// Where the main thread is in the frame, for code that records when something happened.
enum class FramePhase {
  Between,  ///< outside RunFrame (a harness or a scenario line between frames)
  Input,    ///< phase 1
  Clock,    ///< phase 2, before the clock moves (focus coming back)
  Physics,  ///< phase 3, contact and trigger callbacks
  Ui,       ///< phase 4, outside services' callbacks, keys' focus and taps on controls
  Updates,  ///< phase 4, components starting and updating
  Late,     ///< phase 5, routines, delayed calls and tweens
  End,      ///< phases 6 and 7
};
FramePhase CurrentFramePhase();

/// Told where each frame has got to, whoever feeds it: a replay does its recorded inputs at
/// the places in the frame where they first came. At(Between) opens every frame, before its
/// input; At(Clock) comes before the clock moves (not in a frame that stands still); At(Ui)
/// after the UI took its taps, before components update; At(Late) after routines resumed,
/// before delayed calls run.
class FrameWatcher {
 public:
  virtual ~FrameWatcher() = default;
  virtual void At(FramePhase phase) = 0;
};
/// One watcher at a time (nullptr: none).
void SetFrameWatcher(FrameWatcher* watcher);

/// Changes a script made to the game between frames (scenario `set` and `call`), counted so a
/// recording can tell a run that was played from one that was edited while it ran.
uint64_t ScriptedChanges();
void CountScriptedChange();

/// Runs one frame on the current scene (phases 2 to 6 still run without one: routines, calls
/// and tweens of no scene, saved values).
FrameResult RunFrame(FrameFeed& feed);

}  // namespace eng
