// Audio clips: the file's format and length read from its header (WAV chunks, or the Ogg
// Vorbis identification header and last page); while a device is open, a WAV decoded whole by
// SDL2_mixer and an Ogg Vorbis file opened as a music stream.
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioState.h"
#include "engine/audio/Mixer.h"
#include "engine/platform/Log.h"
#include "engine/platform/Files.h"

namespace eng {
namespace {

using Bytes = std::vector<uint8_t>;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t U64(const uint8_t* p) { return static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

struct Info {
  int rate = 0;
  int channels = 0;
  double length = 0.0;
};

// Plain PCM and float WAVs are measured from their header; other encodings (ADPCM and the like)
// are decoded by SDL to be measured.
bool ParseWav(const Bytes& b, Info& out, std::string& error) {
  const size_t n = b.size();
  bool haveFmt = false;
  uint16_t format = 0, blockAlign = 0;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint8_t* id = &b[pos];
    const uint32_t size = U32(&b[pos + 4]);
    const size_t body = pos + 8;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (size < 16 || body + 16 > n) {
        error = "WAV format chunk is too short";
        return false;
      }
      format = U16(&b[body]);
      out.channels = U16(&b[body + 2]);
      out.rate = static_cast<int>(U32(&b[body + 4]));
      blockAlign = U16(&b[body + 12]);
      if (format == 0xFFFE && size >= 26 && body + 26 <= n) format = U16(&b[body + 24]);  // extensible
      if (out.channels == 0 || out.rate <= 0 || blockAlign == 0) {
        error = fmt::format("WAV format is invalid ({} channels, {} Hz, block {})", out.channels, out.rate, blockAlign);
        return false;
      }
      haveFmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFmt) {
        error = "WAV data comes before its format chunk";
        return false;
      }
      if (format != 1 && format != 3) return true;  // measured by decoding, see Load
      // Writers that stream set the size to all ones: take what the file holds.
      const size_t bytes = std::min<size_t>(size, n - body);
      out.length = static_cast<double>(bytes / blockAlign) / out.rate;
      return true;
    }
    pos = body + size + (size & 1u);  // chunks are padded to even sizes
  }
  error = haveFmt ? "WAV file has no data chunk (truncated?)" : "WAV file has no format chunk";
  return false;
}

bool ParseOgg(const Bytes& b, Info& out, std::string& error) {
  // First page: header of 27 bytes, the segment table, then the identification packet.
  if (b.size() < 28) {
    error = "Ogg file is truncated";
    return false;
  }
  const size_t segments = b[26];
  const size_t packet = 27 + segments;
  if (packet + 16 > b.size()) {
    error = "Ogg file is truncated";
    return false;
  }
  if (b[packet] != 1 || std::memcmp(&b[packet + 1], "vorbis", 6) != 0) {
    error = "Ogg file does not hold Vorbis audio";
    return false;
  }
  out.channels = b[packet + 11];
  out.rate = static_cast<int>(U32(&b[packet + 12]));
  if (out.channels == 0 || out.rate <= 0) {
    error = "Vorbis header is invalid";
    return false;
  }
  // The last page's granule position is the count of sample frames of the whole stream.
  for (size_t i = b.size() - 27 + 1; i-- > 0;) {
    if (std::memcmp(&b[i], "OggS", 4) == 0 && b[i + 4] == 0) {
      const uint64_t granule = U64(&b[i + 6]);
      if (granule == ~0ull) continue;  // a page where no packet ends
      out.length = static_cast<double>(granule) / out.rate;
      return true;
    }
  }
  error = "Ogg file has no final page";
  return false;
}

bool ReadFile(const std::string& path, Bytes& out, std::string& error) {
  // One read of the whole file; a folder or a FIFO in its place is refused, not sized or waited on.
  std::string text, why;
  if (!ReadRegularFile(path, text, why)) {
    error = fmt::format("cannot read '{}': {}", path, why);
    return false;
  }
  out.assign(text.begin(), text.end());
  return true;
}

// Length of a WAV whose encoding SDL must decode to know it.
bool MeasureByDecoding(const Bytes& b, Info& out, std::string& error) {
  SDL_AudioSpec wavFormat;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1, &wavFormat, &buf, &len)) {
    error = fmt::format("WAV encoding not readable: {}", SDL_GetError());
    return false;
  }
  const int frameBytes = SDL_AUDIO_BITSIZE(wavFormat.format) / 8 * wavFormat.channels;
  out.rate = wavFormat.freq;
  out.channels = wavFormat.channels;
  out.length = frameBytes > 0 && wavFormat.freq > 0 ? static_cast<double>(len / frameBytes) / wavFormat.freq : 0.0;
  SDL_FreeWAV(buf);
  return true;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& fullPath, std::string& error) {
  Bytes bytes;
  if (!ReadFile(fullPath, bytes, error)) return nullptr;
  Info info;
  std::string why;
  bool ok = false;
  bool streamed = false;
  if (bytes.empty()) {
    why = "the file is empty";
  } else if (bytes.size() >= 12 && std::memcmp(&bytes[0], "RIFF", 4) == 0 && std::memcmp(&bytes[8], "WAVE", 4) == 0) {
    ok = ParseWav(bytes, info, why);
    if (ok && info.length == 0.0 && info.rate > 0) ok = MeasureByDecoding(bytes, info, why);
  } else if (bytes.size() >= 4 && std::memcmp(&bytes[0], "OggS", 4) == 0) {
    ok = ParseOgg(bytes, info, why);
    streamed = true;
  } else {
    why = "not a WAV or Ogg Vorbis file";
  }
  if (!ok) {
    error = why;
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->path_ = fullPath;
  clip->rate_ = info.rate;
  clip->channels_ = info.channels;
  clip->length_ = info.length;
  clip->streamed_ = streamed;
  audio_detail::S().clips.push_back(clip.get());
  if (Audio::IsOpen()) {
    // Decode (or open the stream) now so a file the mixer cannot read is refused at load, not
    // at first play.
    if (streamed)
      clip->music_ = audio_detail::Mix().LoadMUS(fullPath.c_str());
    else
      clip->chunk_ = audio_detail::Mix().LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!clip->chunk_ && !clip->music_) {
      error = fmt::format("cannot decode: {}", Mix_GetError());
      return nullptr;
    }
  }
  return clip;
}

AudioClip::~AudioClip() {
  ReleaseChunk();
  audio_detail::Forget(audio_detail::S().clips, this);
}

Mix_Chunk* AudioClip::Chunk() {
  if (chunk_ || streamed_ || decodeFailed_ || !Audio::IsOpen()) return chunk_;
  chunk_ = audio_detail::Mix().LoadWAV(path_.c_str());
  if (!chunk_) {
    decodeFailed_ = true;
    log::Error("audio: cannot decode '{}': {}", path_, Mix_GetError());
  }
  return chunk_;
}

Mix_Music* AudioClip::Music() {
  if (music_ || !streamed_ || decodeFailed_ || !Audio::IsOpen()) return music_;
  music_ = audio_detail::Mix().LoadMUS(path_.c_str());
  if (!music_) {
    decodeFailed_ = true;
    log::Error("audio: cannot open the stream '{}': {}", path_, Mix_GetError());
  }
  return music_;
}

void AudioClip::ReleaseChunk() {
  if (Audio::IsOpen()) {
    if (chunk_) audio_detail::Mix().FreeChunk(chunk_);
    if (music_) audio_detail::Mix().FreeMusic(music_);  // halts it first if it is the one playing
  }
  chunk_ = nullptr;
  music_ = nullptr;
  decodeFailed_ = false;
}

}  // namespace eng
