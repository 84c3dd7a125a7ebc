/*
 * Keeps the quit flag, language, last link and screen sizes in one process-wide State, made on
 * first use, so the static methods need no set-up call. The system language is worked out when
 * first asked for and then cached, unless an override has filled it before. There is no locking,
 * so calls have to come from one thread.
 */
#include "engine/platform/Application.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "engine/platform/Log.h"

namespace eng {
namespace {
struct State {
  bool quit = false;
  std::string language;
  bool languageSet = false;
  std::function<void(const std::string&)> linkHandler;
  std::string lastLink;
  int width = 720, height = 1280;
  int renderW = 0, renderH = 0;
  bool fullScreen = false;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void Application::Quit() { S().quit = true; }
bool Application::QuitRequested() { return S().quit; }
void Application::ClearQuit() { S().quit = false; }

std::string Application::LanguageFromEnvironment() {
  // The first variable that yields a usable code wins. With LC_ALL="C" the code is "c", too short,
  // so the search goes on; LANG="ko_KR.UTF-8" then stops at the underscore and gives "ko".
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string code;
    for (const char* p = v; *p && std::isalpha(static_cast<unsigned char>(*p)) && code.size() < 3; ++p)
      code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (code.size() >= 2 && code != "c" && code != "posix") return code.substr(0, 2);
  }
  return "en";
}

const std::string& Application::SystemLanguage() {
  if (!S().languageSet) {
    S().language = LanguageFromEnvironment();
    S().languageSet = true;
  }
  return S().language;
}

void Application::OverrideLanguage(std::string code) {
  // The primary subtag of a language tag ("en-US" -> "en").
  code = code.substr(0, code.find_first_of("-_"));
  for (auto& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  S().language = code;
  S().languageSet = true;
}

// The link is recorded before the handler runs, so LastLink already returns it inside the handler.
void Application::OpenLink(const std::string& url) {
  S().lastLink = url;
  if (S().linkHandler) S().linkHandler(url);
  else log::Info("open link: {}", url);
}
void Application::SetLinkHandler(std::function<void(const std::string&)> handler) { S().linkHandler = std::move(handler); }
const std::string& Application::LastLink() { return S().lastLink; }

std::string Application::ExecutableDir() {
  std::error_code ec;
  // With an error_code a failed read does not throw; where /proc is absent, ec is set and the
  // result is empty.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

int Screen::Width() { return S().width; }
int Screen::Height() { return S().height; }
void Screen::SetSize(int width, int height) {
  S().width = width;
  S().height = height;
}
// Width and height fall back separately: SetResolution(540, 0, true) on a 720 x 1280 screen
// renders at 540 x 1280.
int Screen::RenderWidth() { return S().renderW > 0 ? S().renderW : S().width; }
int Screen::RenderHeight() { return S().renderH > 0 ? S().renderH : S().height; }
void Screen::SetResolution(int width, int height, bool fullScreen) {
  S().renderW = width;
  S().renderH = height;
  S().fullScreen = fullScreen;
}
bool Screen::FullScreen() { return S().fullScreen; }

}  // namespace eng
