// AudioSource: one clip at a time on a mixer channel of its own (or, for a streamed clip, on the
// mixer's music stream), with its place in the clip kept on the audio clock so that headless
// runs read the same state as runs with sound.
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioState.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"

namespace eng {

ENG_DEFINE_COMPONENT(AudioSource, "AudioSource")

void AudioSource::Reflect(TypeBuilder<AudioSource>& b) {
  using S = AudioSource;
  b.Property<Asset<AudioClip>>("clip", [](const S& s) { return s.clip_; },
                               [](S& s, const Asset<AudioClip>& c) { s.SetClip(c); });
  b.Property<bool>("loop", [](const S& s) { return s.loop_; }, [](S& s, const bool& v) { s.SetLoop(v); });
  b.Property<float>("volume", [](const S& s) { return s.volume_; }, [](S& s, const float& v) { s.SetVolume(v); });
  b.Property<bool>("mute", [](const S& s) { return s.mute_; }, [](S& s, const bool& v) { s.SetMute(v); });
  b.Property<bool>("muted", [](const S& s) { return s.mute_; }, [](S& s, const bool& v) { s.SetMute(v); });
  b.Property<bool>("playOnAwake", [](const S& s) { return s.playOnAwake_; },
                   [](S& s, const bool& v) { s.SetPlayOnAwake(v); });
  b.Property<bool>("playing", [](const S& s) { return s.IsPlaying(); }, nullptr);
  b.Property<bool>("paused", [](const S& s) { return s.IsPaused(); }, nullptr);
  b.Property<float>("time", [](const S& s) { return static_cast<float>(s.Time()); }, nullptr);
  b.Op("Play", &S::Play);
  b.Op("Pause", &S::Pause);
  b.Op("UnPause", &S::UnPause);
  b.Op("Stop", &S::Stop);
  b.Op("SetClip", &S::SetClipPath);
}

AudioSource::AudioSource() { audio_detail::S().sources.push_back(this); }

AudioSource::~AudioSource() {
  audio_detail::ReleaseChannel(channel_);
  ReleaseStream();
  audio_detail::Forget(audio_detail::S().sources, this);
}

double AudioSource::Elapsed() const {
  if (!active_) return 0.0;
  return paused_ ? pausedAt_ : Audio::Clock() - startClock_;
}

bool AudioSource::IsPlaying() const {
  if (!active_ || paused_ || !clip_) return false;
  if (!playLoop_ && Elapsed() >= clip_->Length()) return false;
  // With sound, the mixer has the last word (a clip that failed to decode never started).
  if (Audio::IsOpen()) {
    if (clip_->Streamed()) return OwnsStream() && audio_detail::Mix().PlayingMusic() != 0;
    return channel_ >= 0 && audio_detail::Mix().Playing(channel_) != 0;
  }
  return true;
}

double AudioSource::Time() const {
  if (!active_ || !clip_) return 0.0;
  const double length = clip_->Length();
  const double t = Elapsed();
  if (playLoop_) return length > 0.0 ? std::fmod(t, length) : 0.0;
  return t < length ? t : 0.0;
}

bool AudioSource::OwnsStream() const { return audio_detail::S().streamOwner == this; }

void AudioSource::ReleaseStream() {
  auto& s = audio_detail::S();
  if (s.streamOwner != this) return;
  s.streamOwner = nullptr;
  if (s.open) audio_detail::Mix().HaltMusic();
}

void AudioSource::ApplyVolume() {
  const int volume = mute_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME));
  // A muted stream goes on decoding at volume 0, so it keeps its place like a muted channel.
  if (OwnsStream() && Audio::IsOpen()) audio_detail::Mix().VolumeMusic(volume);
  if (channel_ >= 0) audio_detail::Mix().Volume(channel_, volume);
}

void AudioSource::SetClip(const Asset<AudioClip>& clip) {
  Stop();
  clip_ = clip;
}

void AudioSource::SetClipPath(const std::string& path) {
  std::string error;
  Asset<AudioClip> clip;
  clip.path = path;
  clip.ptr = Assets::Load<AudioClip>(path, error);
  if (!clip.ptr) {
    log::Error("audio: {}", error);
    clip = {};
  }
  SetClip(clip);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  ApplyVolume();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  ApplyVolume();
}

void AudioSource::Play() {
  if (!clip_) return;
  active_ = true;
  paused_ = false;
  playLoop_ = loop_;
  startClock_ = Audio::Clock();
  if (!Audio::IsOpen()) return;
  if (clip_->Streamed()) {
    PlayStream();
    return;
  }
  Mix_Chunk* chunk = clip_->Chunk();
  if (!chunk) return;
  if (channel_ < 0) channel_ = audio_detail::AcquireChannel();
  if (channel_ < 0) return;
  ApplyVolume();
  // Playing on our own channel halts what it played: a new effect cuts off the last one.
  if (audio_detail::Mix().PlayChannel(channel_, chunk, playLoop_ ? -1 : 0) < 0) {
    log::Error("audio: cannot play '{}': {}", clip_.path, Mix_GetError());
    return;
  }
  if (Audio::AllPaused()) audio_detail::Mix().Pause(channel_);
}

void AudioSource::PlayStream() {
  auto& s = audio_detail::S();
  Mix_Music* music = clip_->Music();
  if (!music) return;
  // One music stream: a second streamed source takes it over, and the first one has stopped.
  if (s.streamOwner && s.streamOwner != this) {
    s.streamOwner->active_ = false;
    s.streamOwner->paused_ = false;
  }
  s.streamOwner = this;
  ApplyVolume();
  if (audio_detail::Mix().PlayMusic(music, playLoop_ ? -1 : 1) < 0) {
    log::Error("audio: cannot play '{}': {}", clip_.path, Mix_GetError());
    s.streamOwner = nullptr;
    return;
  }
  if (Audio::AllPaused()) audio_detail::Mix().PauseMusic();
}

void AudioSource::Pause() {
  if (!active_ || paused_) return;
  pausedAt_ = Elapsed();
  paused_ = true;
  if (channel_ >= 0) audio_detail::Mix().Pause(channel_);
  if (OwnsStream() && Audio::IsOpen()) audio_detail::Mix().PauseMusic();
}

void AudioSource::UnPause() {
  if (!active_ || !paused_) return;
  paused_ = false;
  startClock_ = Audio::Clock() - pausedAt_;
  if (Audio::AllPaused()) return;
  if (channel_ >= 0) audio_detail::Mix().Resume(channel_);
  if (OwnsStream() && Audio::IsOpen()) audio_detail::Mix().ResumeMusic();
}

void AudioSource::Stop() {
  if (!active_) return;
  active_ = false;
  paused_ = false;
  if (channel_ >= 0) audio_detail::Mix().HaltChannel(channel_);
  ReleaseStream();
}

void AudioSource::OnEnable() {
  if (playOnAwake_) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace eng
