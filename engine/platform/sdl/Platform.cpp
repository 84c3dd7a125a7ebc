/*
 * Links travel through Application, which holds the handler installed or removed here; the
 * language is asked of SDL afresh on each call.
 */
#include "engine/platform/sdl/Platform.h"

#include <cctype>

#include <SDL.h>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"

namespace eng {

void Platform::OpenLink(const std::string& url) { Application::OpenLink(url); }

void Platform::UseSystemLinks(bool on) {
  if (!on) {
    Application::SetLinkHandler(nullptr);
    return;
  }
  Application::SetLinkHandler([](const std::string& url) {
    log::Info("open link: {}", url);
    if (SDL_OpenURL(url.c_str()) != 0) log::Error("could not open link {}: {}", url, SDL_GetError());
  });
}

std::string Platform::PreferredLanguage() {
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (!locales) return {};
  std::string code;
  // A null language marks the list's end, so code stays empty and the size check rejects it.
  if (locales[0].language)
    for (const char* p = locales[0].language; *p; ++p) code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  // The language strings share this block, so code must be copied first.
  SDL_free(locales);
  // "C" and "POSIX" name no language.
  if (code.size() < 2 || code == "posix") return {};
  code.resize(2);
  return code;
}

}  // namespace eng
