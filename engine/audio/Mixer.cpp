// SDL2_mixer, opened with dlopen the first time a sound device is (a browser build links it).
#include "engine/audio/Mixer.h"

#include "engine/audio/AudioState.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include "engine/platform/Log.h"

namespace eng::audio_detail {
namespace {

Mixer mixer;
bool loaded = false;

// The library's name in its runtime package (libsdl2-mixer-2.0-0), not the development link.
const char* mixerLibrary = "libSDL2_mixer-2.0.so.0";

}  // namespace

bool LoadMixer() {
  if (loaded) return true;
#ifdef __EMSCRIPTEN__
#define SPINDREL_MIXER_TAKE(name, ret, params) mixer.name = &Mix_##name;
  SPINDREL_MIXER_FUNCTIONS(SPINDREL_MIXER_TAKE)
#undef SPINDREL_MIXER_TAKE
#else
  // Kept loaded for the rest of the run: a device may be opened again, and the mixer's own
  // threads and decoders must never outlive their code.
  void* lib = dlopen(mixerLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) {
    const char* why = dlerror();
    log::Error("audio: cannot load the sound mixer {} ({}); running silent", mixerLibrary, why ? why : "?");
    return false;
  }
  Mixer found;
  const char* missing = nullptr;
#define SPINDREL_MIXER_FIND(name, ret, params)                                          \
  found.name = reinterpret_cast<ret(SDLCALL*) params>(dlsym(lib, "Mix_" #name));        \
  if (!found.name && !missing) missing = "Mix_" #name;
  SPINDREL_MIXER_FUNCTIONS(SPINDREL_MIXER_FIND)
#undef SPINDREL_MIXER_FIND
  if (missing) {
    log::Error("audio: the sound mixer {} has no {} (too old?); running silent", mixerLibrary, missing);
    return false;
  }
  mixer = found;
  log::Info("audio: loaded the sound mixer {}", mixerLibrary);
#endif
  loaded = true;
  return true;
}

const Mixer& Mix() { return mixer; }

void UseMixerLibrary(const char* file) {
  mixerLibrary = file;
  mixer = {};
  loaded = false;
}

}  // namespace eng::audio_detail
