#pragma once
// What the game asks of the platform that needs no window: quit, the system language,
// opening a link, and the screen and render sizes. A windowed backend plugs its own link
// handler in; without one, links are only logged (headless runs).
#include <functional>
#include <string>

namespace eng {

class Application {
 public:
  /// Asks the main loop to end after this frame (the player quits).
  static void Quit();
  static bool QuitRequested();
  static void ClearQuit();

  /// Two-letter code of the system language ("ko", "en"), lower case; "en" when unknown.
  /// The --lang option overrides it.
  static const std::string& SystemLanguage();
  static void OverrideLanguage(std::string code);
  /// The language read from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
  static std::string LanguageFromEnvironment();

  /// Opens a link in the platform's handler (an app-store "market://" link on a phone).
  static void OpenLink(const std::string& url);
  static void SetLinkHandler(std::function<void(const std::string&)> handler);
  /// The last link opened (for tests and scenarios).
  static const std::string& LastLink();

  /// The folder the running executable is in (empty when the platform cannot tell).
  static std::string ExecutableDir();
};

class Screen {
 public:
  /// The screen (window drawable, or --screen in headless runs) in pixels.
  static int Width();
  static int Height();
  static void SetSize(int width, int height);
  /// The size the game renders at (the screen unless SetResolution capped it).
  static int RenderWidth();
  static int RenderHeight();
  /// Sets the render resolution (full screen on a phone); 0 x 0 means follow the screen.
  static void SetResolution(int width, int height, bool fullScreen);
  static bool FullScreen();
};

}  // namespace eng
