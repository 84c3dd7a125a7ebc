#pragma once
// What the kill-test writer writes, shared by the writer and the test that checks it.
// Frame n writes Value(j, n) under Keys[j] and n under FrameKey, all in one Commit(), then
// prints "n" on its own line (handed to the writer thread, maybe not in the file yet). Every
// fifth frame it then waits with Flush() and prints "written n" (in the file). Before the loop
// it prints "ready".
#include <array>
#include <cstdint>
#include <string_view>

#include "save/Keys.h"

namespace killwriter {

inline constexpr std::string_view FrameKey = "frame";
inline constexpr std::array<std::string_view, 5> Keys = {save::keys::Coin, save::keys::BestScore,
                                                         save::keys::CurrentUserExp, save::keys::UserLevel,
                                                         save::keys::Track};

/// The value of key j after frame n; never 0 once n >= 1, negative for odd j.
inline int32_t Value(size_t j, int32_t n) {
  if (n == 0) return 0;
  const int32_t v = n * 1000 + static_cast<int32_t>(j) + 1;
  return j % 2 ? -v : v;
}

}  // namespace killwriter
