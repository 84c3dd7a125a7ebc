#pragma once
// What the game asks of the operating system beyond the window: opening a link and the
// user's preferred language. Safe to call without a window (headless runs).
#include <string>

namespace eng {

class Platform {
 public:
  /// Opens url with the system's handler (SDL_OpenURL) when a visible window exists; in
  /// headless and off-screen runs it is only logged. Recorded in Application::LastLink.
  static void OpenLink(const std::string& url);
  /// Two-letter code of the user's first preferred locale, lower case ("ko"); empty when the
  /// system names none (LANG=C).
  static std::string PreferredLanguage();

  // --- For the window ---
  /// Routes Application::OpenLink to the system handler (visible windows only).
  static void UseSystemLinks(bool on);
};

}  // namespace eng
