// The audio device: opening it (or running silent), channels for the sources, pausing all.
// Depends on SDL2 and SDL2_mixer (loaded here, when a device is opened); nothing here is
// configured beyond the device format below.
#include "engine/audio/Audio.h"

#include <dlfcn.h>

#include <SDL.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioState.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Asset.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace eng {
namespace audio_detail {

namespace {
constexpr int kFrequency = 44100;
constexpr int kChunkFrames = 1024;  // ~23 ms of latency: fine for a casual game, cheap on phones
constexpr int kChannelGrowth = 16;
bool sdlAudioStarted = false;
}  // namespace

State& S() {
  // Never destroyed: clips cached by Assets may be freed during static destruction, after
  // anything of ours would have been.
  static State* s = new State();
  return *s;
}

int AcquireChannel() {
  State& s = S();
  if (!s.open) return -1;
  if (s.freeChannels.empty()) {
    const int grown = s.allocated + kChannelGrowth;
    s.allocated = audio_detail::Mix().AllocateChannels(grown);
    for (int c = s.allocated - 1; c >= grown - kChannelGrowth; --c) s.freeChannels.push_back(c);
    if (s.freeChannels.empty()) return -1;
  }
  const int c = s.freeChannels.back();
  s.freeChannels.pop_back();
  return c;
}

void ReleaseChannel(int channel) {
  State& s = S();
  if (channel < 0 || !s.open) return;
  audio_detail::Mix().HaltChannel(channel);
  audio_detail::Mix().Volume(channel, MIX_MAX_VOLUME);
  s.freeChannels.push_back(channel);
}

}  // namespace audio_detail

using audio_detail::S;

#ifndef __EMSCRIPTEN__  // a browser has no ALSA
namespace {
// ALSA prints its own lines to the terminal (nine of them on a machine with no sound card) unless
// an error handler is set before SDL opens it; the one line "no sound device" says it all. SDL
// loads ALSA itself at run time, so the handler is set through the same library.
void SilentAlsaHandler(const char*, int, const char*, int, const char*, ...) {}
void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  if (!lib) return;  // no ALSA here: nothing to quiet
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"))) set(&SilentAlsaHandler);
}
}  // namespace
#endif

void Audio::Init(bool headless) {
  auto& s = S();
  if (s.open) return;
  if (headless) {
    log::Info("audio: headless run, no sound device");
    return;
  }
#ifndef __EMSCRIPTEN__
  QuietAlsa();
#endif
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Info("audio: no audio system ({}), running silent", SDL_GetError());
    return;
  }
  if (!audio_detail::LoadMixer()) {  // logged
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  audio_detail::sdlAudioStarted = true;
  audio_detail::Mix().Init(MIX_INIT_OGG);
  if (audio_detail::Mix().OpenAudio(audio_detail::kFrequency, AUDIO_S16SYS, 2, audio_detail::kChunkFrames) != 0) {
    log::Info("audio: no sound device ({}), running silent", Mix_GetError());
    audio_detail::Mix().Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_detail::sdlAudioStarted = false;
    return;
  }
  s.open = true;
  s.allocated = audio_detail::Mix().AllocateChannels(audio_detail::kChannelGrowth);
  s.freeChannels.clear();
  for (int c = s.allocated - 1; c >= 0; --c) s.freeChannels.push_back(c);
  int freq = 0, channels = 0;
  Uint16 format = 0;
  audio_detail::Mix().QuerySpec(&freq, &format, &channels);
  log::Info("audio: {} Hz, {} channels on '{}'", freq, channels, SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
}

void Audio::Shutdown() {
  auto& s = S();
  if (s.allPaused) PauseAll(false);
  if (!s.open) return;
  audio_detail::Mix().HaltChannel(-1);
  audio_detail::Mix().HaltMusic();
  s.streamOwner = nullptr;
  for (AudioSource* src : s.sources) {
    src->channel_ = -1;
    src->active_ = false;
    src->paused_ = false;
  }
  for (AudioClip* clip : s.clips) clip->ReleaseChunk();
  s.open = false;
  s.freeChannels.clear();
  s.allocated = 0;
  audio_detail::Mix().CloseAudio();
  audio_detail::Mix().Quit();
  if (audio_detail::sdlAudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_detail::sdlAudioStarted = false;
}

bool Audio::IsOpen() { return S().open; }

bool Audio::AllPaused() { return S().allPaused; }

double Audio::Clock() {
  const auto& s = S();
  const double now = s.allPaused ? s.pauseBegan : Time::RealTime();
  return now - s.pausedTotal;
}

void Audio::PauseAll(bool paused) {
  auto& s = S();
  if (paused == s.allPaused) return;
  if (paused) {
    s.pauseBegan = Time::RealTime();
    s.allPaused = true;
    if (s.open) {
      audio_detail::Mix().Pause(-1);
      audio_detail::Mix().PauseMusic();
    }
    return;
  }
  s.pausedTotal += Time::RealTime() - s.pauseBegan;
  s.allPaused = false;
  if (!s.open) return;
  // Resume only what was running: a source paused on its own waits for its UnPause.
  for (AudioSource* src : s.sources)
    if (src->channel_ >= 0 && !src->paused_) audio_detail::Mix().Resume(src->channel_);
  if (s.streamOwner && !s.streamOwner->paused_) audio_detail::Mix().ResumeMusic();
}

void RegisterAudioComponents() {
  RegisterType<AudioSource>();
  if (!Assets::HasLoader(typeid(AudioClip)))
    Assets::Register<AudioClip>("audio clip", [](const std::string& path, std::string& error) {
      return AudioClip::Load(path, error);
    });
}

}  // namespace eng
