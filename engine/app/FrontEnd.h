#pragma once
// What the main loop needs from a window, a renderer, a UI pass and an audio device. Headless
// runs use the null front end: no window, no GL, no audio device.
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace eng {

class Scene;
class Object;

struct FrontEndOptions {
  bool offscreen = false;  ///< render with no window (Mesa's software GL), fixed 1/60 s frames
  int screenWidth = 720;   ///< off-screen size
  int screenHeight = 1280;
  /// Where a window keeps its size and full-screen state between launches (empty: nowhere).
  std::string windowStateFile;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  /// Opens the window (or the off-screen target) and the GL context (the audio device waits
  /// for StartAudio).
  /// False and error when drawing is impossible.
  virtual bool Init(const FrontEndOptions& options, std::string& error) = 0;
  /// Platform events into the input state; quit requests into Application.
  virtual void PollEvents() = 0;
  /// The window lost focus or was minimised: the game stands still.
  virtual bool Paused() const = 0;
  /// Seconds since the previous frame began (real, unclamped); waits to pace the frame rate.
  virtual float PaceFrame(int targetFps) = 0;
  /// Draw phase: scene, sky, particles, UI, overlay; then present.
  virtual void Draw(Scene& scene) = 0;
  /// Writes the last drawn frame to a PNG file.
  virtual bool Screenshot(const std::string& path) = 0;
  /// A UI object's rectangle in render pixels (x, y from the bottom-left, width, height).
  virtual bool ScreenRect(const Object& object, glm::vec4& rect) = 0;
  /// A scene was just loaded (fresh GPU state for it).
  virtual void SceneLoaded(Scene& scene) {}
  /// Opens the audio device (or runs silent); called once, after the first frame is drawn.
  virtual void StartAudio() {}
  /// Before a restart: stop every sound.
  virtual void StopAudio() {}
  virtual void Shutdown() {}
};

/// The front end of this build: windowed or off-screen when drawing is wanted, null when headless.
std::unique_ptr<FrontEnd> MakeFrontEnd(bool headless);

}  // namespace eng
