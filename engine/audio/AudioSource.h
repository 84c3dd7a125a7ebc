#pragma once
// A component that plays one clip at a time on a mixer channel of its own: a new Play cuts off
// what played before. A streamed clip (Ogg Vorbis music, see AudioClip) plays on the mixer's one
// music stream instead: a second source that plays a streamed clip takes the stream over, and
// the first one reads as stopped. Muting keeps the clip running silently, so unmuting picks it up where it
// has got to; pausing holds it in place. A disabled or destroyed source stops.
//
// Without a device the source keeps time on the audio clock (Audio::Clock): `playing` turns
// false once the clip's length has passed (never, when looping), muted or not.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

namespace eng {

class AudioSource : public Component {
  ENG_COMPONENT(AudioSource)

 public:
  AudioSource();
  ~AudioSource() override;

  // --- Wired fields ---
  // "clip"        asset   what Play plays (scenarios read its path); none by default
  // "loop"        bool    start again at the end; read when Play starts; false
  // "volume"      float   0 to 1 (clamped); 1
  // "mute"        bool    silent but still playing; "muted" is the same field; false
  // "playOnAwake" bool    Play each time the source becomes enabled; false
  // "playing"     bool    read-only: a clip is sounding (not paused, not stopped, not ended)
  // "paused"      bool    read-only: held by Pause
  // "time"        float   read-only: seconds into the clip, 0 when stopped

  const Asset<AudioClip>& Clip() const { return clip_; }
  bool Loop() const { return loop_; }
  float Volume() const { return volume_; }
  bool Mute() const { return mute_; }
  bool PlayOnAwake() const { return playOnAwake_; }
  bool IsPlaying() const;
  bool IsPaused() const { return active_ && paused_; }
  /// Seconds into the clip (wraps when looping; held while paused; 0 when stopped or ended).
  double Time() const;

  /// Changes the clip; whatever played stops.
  void SetClip(const Asset<AudioClip>& clip);
  void SetLoop(bool loop) { loop_ = loop; }
  void SetVolume(float volume);
  void SetMute(bool mute);
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

  // --- Operations (reflected by these names) ---
  /// Plays the clip from its start, replacing what played. No clip: nothing happens.
  void Play();
  /// Holds the clip where it is.
  void Pause();
  /// Goes on from where Pause held it; no-op when not paused.
  void UnPause();
  /// Stops the clip; no-op when nothing plays.
  void Stop();
  /// "SetClip": the clip at path under the assets folder; a path that does not load is logged
  /// and leaves the source without a clip.
  void SetClipPath(const std::string& path);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Audio;
  void ApplyVolume();
  void PlayStream();
  bool OwnsStream() const;
  /// Halts the music stream if this source holds it.
  void ReleaseStream();
  /// Seconds since the clip started, ignoring its end.
  double Elapsed() const;

  Asset<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1.0f;
  bool mute_ = false;
  bool playOnAwake_ = false;

  int channel_ = -1;          ///< mixer channel, taken on first play with a device open
  bool active_ = false;       ///< a Play is in progress (sounding or paused)
  bool paused_ = false;
  bool playLoop_ = false;     ///< loop as it was when Play started
  double startClock_ = 0.0;   ///< audio clock at the clip's start (while running)
  double pausedAt_ = 0.0;     ///< Elapsed() when paused
};

}  // namespace eng
