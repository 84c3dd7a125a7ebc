#pragma once
// A sound file, WAV or Ogg Vorbis, loaded as an asset (scenes name it by path under the assets
// folder; Assets::Load<AudioClip>). Its length is read from the file itself, so it is known in
// headless runs too. With a device open, a WAV is decoded whole into memory (short effects,
// played often and at once), and an Ogg Vorbis file is streamed: decoded from the file a little
// at a time while it plays, through the mixer's single music stream (long music).
#include <memory>
#include <string>

struct Mix_Chunk;
struct _Mix_Music;

namespace eng {

class AudioClip {
 public:
  /// Reads the file at fullPath; nullptr and a reason in error when it is not a readable WAV
  /// or Ogg Vorbis file. The asset loader registered by RegisterAudioComponents.
  static std::shared_ptr<AudioClip> Load(const std::string& fullPath, std::string& error);

  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  /// The file it was read from.
  const std::string& FilePath() const { return path_; }
  /// Playing time, seconds.
  double Length() const { return length_; }
  /// Sample frames per second of the file (44100 for the game's own clips).
  int SampleRate() const { return rate_; }
  /// Channels of the file (1 mono, 2 stereo).
  int Channels() const { return channels_; }
  /// Played as the mixer's music stream (an Ogg Vorbis file) rather than decoded into memory.
  bool Streamed() const { return streamed_; }

  // --- For AudioSource and Audio ---
  /// The samples decoded for the open device, decoding them on first use; nullptr without a
  /// device, for a streamed clip, or when decoding failed (logged once).
  Mix_Chunk* Chunk();
  /// The open stream of a streamed clip (file and decoder state, no samples), opened on first
  /// use; nullptr without a device, for a decoded clip, or when the file failed (logged once).
  _Mix_Music* Music();
  /// Frees the decoded samples or closes the stream (the device is closing).
  void ReleaseChunk();

 private:
  AudioClip() = default;
  std::string path_;
  double length_ = 0.0;
  int rate_ = 0;
  int channels_ = 0;
  bool streamed_ = false;
  Mix_Chunk* chunk_ = nullptr;
  _Mix_Music* music_ = nullptr;
  bool decodeFailed_ = false;
};

}  // namespace eng
