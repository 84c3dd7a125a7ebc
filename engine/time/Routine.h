#pragma once
// Timed routines: C++20 coroutines that run on the main thread and resume after a wait of
// game seconds or of one frame. They are started under a name on a component:
//
//   eng::Routine GameMnger::ScoreTimer() {
//     co_await eng::WaitSeconds(1.0f);
//     while (true) { ...; co_await eng::NextFrame(); }
//   }
//   eng::Routines::Start(*this, "ScoreTimer", ScoreTimer());
//
// Resume rule: a wait of s seconds begun at game time t resumes in the routine phase of the
// first frame whose game time is at least t + s (game time, so a time-scale change during the
// wait changes how many frames it takes). NextFrame resumes in the routine phase of the next
// frame. A routine runs at once, up to its first wait, inside Start.
//
// A routine ends when its body returns, when it is stopped by name, or when its component stops
// being live (object disabled or destroyed, component disabled). Stopping what already ended
// is a no-op.
//
// g++ 12 rules (its coroutine bugs): one co_await per statement, never inside ?:;
// coroutine lambdas must not capture; pass values as parameters.
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/Coroutine.h"
#else
#include <coroutine>
#endif
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class Component;

/// The return type of a routine body. Move-only; owns the coroutine until started.
class Routine {
 public:
  struct promise_type {
    promise_type() noexcept {}
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
    double waitUntil = 0.0;    ///< game time to resume at (kind Seconds)
    uint64_t waitFrame = 0;    ///< frame to resume in (kind Frame)
    int waitKind = 0;          ///< 0 none, 1 seconds, 2 frame
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();
  /// Gives up ownership (the scheduler takes it).
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

/// co_await WaitSeconds(s): resume once s more seconds of game time have passed.
struct WaitSeconds {
#ifdef __EMSCRIPTEN__
  // clang 14 makes no aggregate from parentheses (a C++20 rule): WaitSeconds(s) needs this.
  constexpr explicit WaitSeconds(float s) noexcept : seconds(s) {}
#endif
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// co_await NextFrame(): resume in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

class Routines {
 public:
  /// Starts body under name on owner; it runs at once up to its first wait.
  static void Start(Component& owner, std::string_view name, Routine body);
  /// Stops every routine of owner started under name.
  static void Stop(Component& owner, std::string_view name);
  /// Stops every routine started under name, on any component.
  static void StopAll(std::string_view name);
  /// Stops every routine of owner.
  static void StopAll(Component& owner);
  /// How many routines run under name (on any component).
  static int Count(std::string_view name);
  /// How many run under name on owner.
  static int Count(const Component& owner, std::string_view name);

  // --- For the main loop ---
  /// Resumes every routine whose wait has ended (frame phase 5).
  static void Resume();
  /// Ends every routine (scene switch, quit, tests).
  static void Clear();
  static int Total();
};

}  // namespace eng
