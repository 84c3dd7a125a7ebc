#pragma once
// emscripten 3.1.6 (clang 14, its libc++) has no <coroutine>, only the coroutine TS header.
// clang 14 itself looks the traits up in std::experimental; the game names std::, so the names
// are brought over here. Web builds only.
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
