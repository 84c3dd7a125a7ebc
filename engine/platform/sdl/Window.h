#pragma once
// The game's window: a portrait, resizable window with an OpenGL ES 3.0 context. It feeds the
// frame's events into eng::Input (mouse and touch drive the one primary pointer, Escape and the
// Android back key are the back key), reports quit and pause (focus lost, minimised, app in the
// background), toggles full screen on F11 and shows the render target letterboxed at the game's
// aspect. With `offscreen` it renders through EGL with no display (SDL's offscreen driver).
//
// Depends on: SDL2 (only inside the window's own files), engine/input, engine/platform/Application.h (Screen
// size, Application::Quit, the link handler). Main thread only.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace eng {

/// How the window is made; plain data, checked once by Window::Create.
struct WindowOptions {
  std::string title = "Spindrel";
  /// No display: SDL_VIDEODRIVER=offscreen, EGL on Mesa's software rasteriser.
  bool offscreen = false;
  /// Drawable size in pixels; 0 x 0 fits the desktop (off-screen: 720 x 1280).
  int width = 0;
  int height = 0;
  /// Width / height of a fitted window (9:16 portrait).
  float aspect = 9.0f / 16.0f;
  /// Share of the desktop's usable height a fitted window takes, at most maxFittedHeight.
  float heightFraction = 0.85f;
  /// Tallest fitted window: the game's render height, so that a window the player has not
  /// resized shows the picture one to one (no scaled copy a frame).
  int maxFittedHeight = 1280;
  /// Swap on the display's vertical blank where the driver allows it (never off-screen).
  bool vsync = true;
  /// Start in desktop full screen.
  bool fullScreen = false;
  /// PNG of the window's icon (empty: the system's default).
  std::string iconPath;
  /// Game pads wait for OpenControls (SDL's game controller start scans the system's devices, a
  /// few ms a launch can show its first frame without); otherwise Create opens them.
  bool controlsLater = false;
  /// Called once SDL's video has started and the variables set for its start are taken away:
  /// the earliest point at which another thread may read the environment (a thread reading it
  /// while it is changed can crash), and before the GL driver loads.
  std::function<void()> videoStarted;
};

/// A rectangle in drawable pixels with GL's bottom-left origin.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

/// The largest rectangle of target's aspect centred in an outer area (bars on two sides).
PixelRect Letterbox(int outerWidth, int outerHeight, int targetWidth, int targetHeight);

/// The tick the frame after one that began at tick `last` waits for, `period` apart on a fixed
/// grid (sleep overshoot does not add up). A frame that ran past that tick gets `now`: it starts
/// at once and the grid restarts there. A zero `last` (no frame yet) gets now + period.
std::chrono::steady_clock::time_point NextFrameTick(std::chrono::steady_clock::time_point last,
                                                    std::chrono::steady_clock::time_point now,
                                                    std::chrono::steady_clock::duration period);

/// Whether the swap may pace the loop. A driver can accept a swap interval of 1 and still return
/// from every swap at once (Mesa's software GL on X11 through EGL does), and a loop left to such a
/// swap runs as fast as it draws. So the frames are watched: while swaps are trusted the loop only
/// keeps frames at least half a period apart (a swap that waits never lets them come closer), and
/// once a few frames come in under the period it sleeps to its own grid for good. A display
/// faster than the target (90, 120, 144 Hz) has swaps that wait but come too soon: it is found
/// the same way, so frame-counted rules never run fast on it.
class SwapPacing {
 public:
  enum class State {
    Off,          ///< no swap interval: the loop always sleeps to its grid
    Unproven,     ///< the driver took the interval; too few frames seen to tell
    Waits,        ///< a window of frames all came a period apart: the swap paces the loop
    DoesNotWait,  ///< frames came in under the period: the loop sleeps to its grid, for good
  };
  using Duration = std::chrono::steady_clock::duration;
  explicit SwapPacing(bool swapIntervalTaken) : state_(swapIntervalTaken ? State::Unproven : State::Off) {}
  /// One frame: the time from the previous frame's start to this one's, before any sleep of ours.
  /// True when the state changed.
  bool Observe(Duration sinceLastFrame, Duration period);
  State state() const { return state_; }
  /// The loop sleeps to its own grid of ticks; otherwise it only keeps to MinimumGap.
  bool Sleeps() const { return state_ == State::Off || state_ == State::DoesNotWait; }
  /// While the swap is trusted, the least time from one frame's start to the next's.
  static Duration MinimumGap(Duration period) { return period / 2; }

  /// Judged over this many frames, the latest ones.
  static constexpr int kWindow = 16;
  /// This many frames of the window under 0.9 of the period show that the swap does not wait
  /// (a swap that waits lets one or two through after a long frame, while its queue refills).
  static constexpr int kFastToDistrust = 4;

 private:
  State state_;
  unsigned fast_ = 0;  // one bit a frame, the newest lowest
  int seen_ = 0;
};

class Window {
 public:
  /// Opens the window and makes its GL ES 3.0 context current; sets Screen's size to the
  /// drawable size and, for a visible window, routes Application::OpenLink to the system.
  /// nullptr when SDL, the display, the window or the context fails; `why` (when given) gets
  /// one line naming the cause. A visible window with no usable display fails (SDL would come
  /// up on its off-screen driver and run invisibly).
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* why = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // --- Events (once per frame, first thing) ---
  /// Feeds every pending event into Input (whose frame edges the frame function cleared just
  /// before), the pause flag and Application::Quit (window closed, app terminating).
  void PumpEvents();
  /// Focus lost, minimised or in the background: the main loop stops the clock and audio.
  bool Paused() const;
  /// Called with the new value whenever Paused() changes (after Input was released).
  void SetPauseCallback(std::function<void(bool paused)> callback);

  // --- Frame ---
  /// Shows the frame drawn into the default framebuffer.
  void SwapBuffers();
  /// Sleeps until the next 1/fps tick when vsync is not pacing the loop; fps <= 0 runs free.
  void Pace(int fps);
  /// True when swaps are seen to wait for the vertical blank (and so pace the loop).
  bool VsyncActive() const;

  // --- Size and mode ---
  /// Size of the default framebuffer in pixels (window size times the display's scale).
  glm::ivec2 DrawableSize() const;
  /// Where the render target (Screen::RenderWidth x RenderHeight) sits in the drawable.
  PixelRect Viewport() const;
  /// Maps a point in window coordinates (SDL points, top-left origin) to render-target
  /// pixels (bottom-left origin), clamped to the target.
  glm::vec2 WindowToRender(glm::vec2 windowPoint) const;
  bool Offscreen() const;
  /// The window's size when not full screen, in window points (what a next launch reopens at).
  glm::ivec2 WindowedSize() const;
  /// Game pads connected now (plugged in while the game runs, or before).
  int PadCount() const;
  /// Starts game pad support when Create left it for later; pads already plugged in arrive as
  /// they would at the start. Does nothing the second time.
  void OpenControls();
  bool FullScreen() const;
  /// Desktop full screen on or off (F11 toggles it).
  void SetFullScreen(bool on);
  void ToggleFullScreen() { SetFullScreen(!FullScreen()); }

  struct Impl;

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
