#include "engine/platform/Application.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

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

namespace {
// The language of a locale name or a language tag: its letters before the territory, codeset
// or modifier ("ko_KR.UTF-8" -> "ko", "kok_IN" -> "kok", "en-US" -> "en"); empty when that is
// not two or three letters, or the locale is C or POSIX.
std::string LanguageOf(std::string_view name) {
  const std::string_view code = name.substr(0, name.find_first_of("_.@-"));
  if (code.size() < 2 || code.size() > 3) return {};
  std::string out;
  for (char ch : code) {
    if (!std::isalpha(static_cast<unsigned char>(ch))) return {};
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return out;
}
}  // namespace

std::string Application::LanguageFromEnvironment() {
  // The messages' locale as POSIX finds it: the first of LC_ALL, LC_MESSAGES and LANG that is
  // set decides, "C" and "POSIX" included (those mean no language of their own).
  std::string_view locale;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) {
      locale = v;
      break;
    }
  const std::string language = LanguageOf(locale);
  if (language.empty()) return "en";
  // GNU's LANGUAGE list ("ko:en") goes before it, but never over a C locale.
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    const std::string_view l(list);
    if (std::string first = LanguageOf(l.substr(0, l.find(':'))); !first.empty()) return first;
  }
  return language;
}

const std::string& Application::SystemLanguage() {
  if (!S().languageSet) {
    S().language = LanguageFromEnvironment();
    S().languageSet = true;
  }
  return S().language;
}

void Application::OverrideLanguage(std::string code) {
  // The primary subtag of a language tag ("en-US" -> "en", "kok-IN" -> "kok"), whole.
  code = code.substr(0, code.find_first_of("-_.@"));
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
