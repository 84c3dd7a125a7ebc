#pragma once
// Private to engine/audio: the state the device, the clips and the sources share. Main thread
// only, but for clip loads on the scene worker (they add to `clips`), which the app lets run only
// before it opens the device.
#include <vector>

namespace eng {

class AudioClip;
class AudioSource;

namespace audio_detail {

struct State {
  bool open = false;          ///< a device is open (Mix_OpenAudio succeeded)
  bool allPaused = false;
  double pauseBegan = 0.0;    ///< real time when PauseAll(true) came
  double pausedTotal = 0.0;   ///< real seconds spent in PauseAll, taken off the audio clock
  int allocated = 0;          ///< mixer channels allocated
  std::vector<int> freeChannels;
  std::vector<AudioSource*> sources;  ///< every live source
  std::vector<AudioClip*> clips;      ///< every live clip
  AudioSource* streamOwner = nullptr; ///< the source whose streamed clip holds the music stream
};

State& S();

/// The file of SDL2_mixer that the next device open loads (Mixer.cpp; tests name one that is
/// missing). No device may be open.
void UseMixerLibrary(const char* file);

/// A mixer channel for one source; -1 without a device.
int AcquireChannel();
void ReleaseChannel(int channel);

template <class T>
void Forget(std::vector<T*>& list, T* item) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == item) {
      list[i] = list.back();
      list.pop_back();
      return;
    }
}

}  // namespace audio_detail
}  // namespace eng
