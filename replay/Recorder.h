#pragma once
// Records every run as it is played, and feeds a recorded one back when a replay plays. The
// game calls in at the few places where a run starts, takes an input and ends; nothing here
// changes what a run does while it records.
//
// A run edited while it ran (a scenario's `set` or `call` of anything but an input) is not a
// played run: it is dropped, not kept as a replay.
//
// Main thread only.
#include <functional>
#include <optional>

#include "replay/RunRecord.h"

class GameMnger;

namespace replay {

class Recorder {
 public:
  /// Called with every run that ended cleanly (the store keeps it).
  static void SetSink(std::function<void(const RunRecord&)> sink);

  // --- Hooks of the game ---
  /// GameStart, before it changes anything: the state the run starts from (leftmove: the
  /// ball's next throw goes left).
  static void RunStarting(GameMnger& gm, bool leftmove);
  /// GameStart2, once the stage order is built: recorded, or put back as recorded.
  static void StageOrderBuilt(GameMnger& gm);
  /// The ball's tap test: whether it sees a tap this frame (down: the pointer went down).
  static bool TapSeen(bool down, bool touchLocked);
  /// A road coin gave n coins.
  static void CoinsPicked(int n);
  /// An input of another kind reached the run (continues, holds).
  static void Input(Kind kind);
  /// Replay, before it changes anything: the run's result.
  static void RunEnding(GameMnger& gm);
  /// Continue_Coin calls Continue: that continue is the coin one, not a video's.
  class CoinContinueScope {
   public:
    CoinContinueScope();
    ~CoinContinueScope();
  };
  static bool InCoinContinue();

  /// The run being recorded (tests), with its result so far; nullopt when none.
  static std::optional<RunRecord> Current(GameMnger& gm);

  // --- Playback ---
  /// From now on runs are not recorded; the run is fed from rec (which must outlive it).
  static void BeginPlayback(const RunRecord& rec);
  /// Back to recording.
  static void EndPlayback();
  static bool Playing();
  /// The frame playback is in (0: the run's first frame).
  static void SetPlaybackFrame(uint32_t frame);
  /// True once the played run has reached Replay; its result then.
  static bool PlaybackEnded();
  static int PlaybackCoins();
};

}  // namespace replay
