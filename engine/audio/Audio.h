#pragma once
// The audio device and its lifetime. SDL2_mixer mixes every AudioSource on a channel of its own.
// With no device (headless runs, a machine without sound) the game runs on in silence: sources
// still keep time on the audio clock, so `playing` reads the same as it would with sound.
//
// Clock: the audio clock is unscaled real time (Time::RealTime) that stands still while
// PauseAll holds; the time scale never speeds sound up.

namespace eng {

class Audio {
 public:
  /// Opens the audio device (44.1 kHz, 16-bit stereo). In headless mode, or when no device can
  /// be opened, logs one line and runs silent; never fails. Call once at start-up, before the
  /// first scene; clips loaded earlier are decoded for the device on first play.
  static void Init(bool headless);
  /// Stops every source, frees decoded clips and closes the device. Safe to call twice.
  static void Shutdown();
  /// True while a device is open and sound is actually mixed.
  static bool IsOpen();
  /// Pauses every source where it is (true: the window lost focus) and resumes them (false);
  /// a source paused on its own stays paused. The audio clock stands still meanwhile.
  static void PauseAll(bool paused);
  /// True between PauseAll(true) and PauseAll(false).
  static bool AllPaused();
  /// Seconds on the audio clock (unscaled, frozen while everything is paused).
  static double Clock();
};

/// Registers the audio component types and the audio clip asset loader.
void RegisterAudioComponents();

}  // namespace eng
