#pragma once
// Private to engine/audio: SDL2_mixer, loaded when a sound device is opened (not at start-up:
// the library and the decoders it links pull in dozens of libraries a launch, a headless run or
// a run with no device never needs). Every call of the mixer goes through Mix().
#include <SDL_mixer.h>

namespace eng::audio_detail {

// The functions of SDL2_mixer the engine calls: name, return type, parameters.
#define SPINDREL_MIXER_FUNCTIONS(X)                                       \
  X(Init, int, (int flags))                                               \
  X(Quit, void, (void))                                                   \
  X(OpenAudio, int, (int frequency, Uint16 format, int channels, int chunksize)) \
  X(CloseAudio, void, (void))                                             \
  X(QuerySpec, int, (int* frequency, Uint16* format, int* channels))      \
  X(AllocateChannels, int, (int numchans))                                \
  X(LoadWAV, Mix_Chunk*, (const char* file))                              \
  X(LoadWAV_RW, Mix_Chunk*, (SDL_RWops * src, int freesrc))               \
  X(LoadMUS, Mix_Music*, (const char* file))                              \
  X(FreeChunk, void, (Mix_Chunk * chunk))                                 \
  X(FreeMusic, void, (Mix_Music * music))                                 \
  X(PlayChannel, int, (int channel, Mix_Chunk* chunk, int loops))         \
  X(PlayMusic, int, (Mix_Music * music, int loops))                       \
  X(HaltChannel, int, (int channel))                                      \
  X(HaltMusic, int, (void))                                               \
  X(Volume, int, (int channel, int volume))                               \
  X(VolumeMusic, int, (int volume))                                       \
  X(Pause, void, (int channel))                                           \
  X(Resume, void, (int channel))                                          \
  X(PauseMusic, void, (void))                                             \
  X(ResumeMusic, void, (void))                                            \
  X(Playing, int, (int channel))                                          \
  X(PlayingMusic, int, (void))

struct Mixer {
#define SPINDREL_MIXER_POINTER(name, ret, params) ret(SDLCALL* name) params = nullptr;
  SPINDREL_MIXER_FUNCTIONS(SPINDREL_MIXER_POINTER)
#undef SPINDREL_MIXER_POINTER
};

/// Loads SDL2_mixer once (true when every function was found; otherwise logs why and stays
/// unloaded, and the game runs silent). Main thread.
bool LoadMixer();
/// The loaded mixer; only called while a device is open, so after LoadMixer() succeeded.
const Mixer& Mix();

}  // namespace eng::audio_detail
