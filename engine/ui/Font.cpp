// Fonts through fontconfig and SDL_ttf (SDL here only rasterises text into surfaces).
#include "engine/ui/Font.h"

#include <algorithm>
#include <future>

#include <SDL_ttf.h>
#ifdef __EMSCRIPTEN__
#include <filesystem>
#else
#include <fontconfig/fontconfig.h>
#endif

#include "engine/ui/Batch2D.h"

namespace eng::ui {

#ifdef __EMSCRIPTEN__
namespace {
// A text not drawn for this many frames loses its texture (score counters make many).
constexpr uint64_t kKeepFrames = 120;
}  // namespace

// A browser has no fontconfig: the packed data carries the fonts (tools/web.sh puts the
// desktop's match there, cut down to the characters the game's texts use).
bool FindHangulFont(bool bold, FontFace& out, std::string& error) {
  const std::string file = bold ? "/fonts/ui-bold.ttf" : "/fonts/ui-regular.ttf";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "no font for the UI: " + file + " is not in the packed data (tools/web.sh build packs it)";
    return false;
  }
  out.file = file;
  out.index = 0;
  out.bold = bold;
  return true;
}
#else
namespace {
constexpr FcChar32 kHangulProbe = 0xD654;  // 화, a common syllable
// A text not drawn for this many frames loses its texture (score counters make many).
constexpr uint64_t kKeepFrames = 120;
}  // namespace

namespace {
bool FindHangulFontIn(FcConfig* config, bool bold, FontFace& out, std::string& error);
}  // namespace

bool FindHangulFont(bool bold, FontFace& out, std::string& error) {
  // A private configuration, destroyed after the lookup: the shared one that FcInit makes is
  // never fully freed, and the font is opened by file afterwards anyway.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    error = "fontconfig does not start; no font for the UI";
    return false;
  }
  const bool ok = FindHangulFontIn(config, bold, out, error);
  FcConfigDestroy(config);
  return ok;
}

namespace {
bool FindHangulFontIn(FcConfig* config, bool bold, FontFace& out, std::string& error) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ko"));
  if (bold) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);

  bool ok = false;
  if (match) {
    FcCharSet* charset = nullptr;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR;
    const bool hasHangul = FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                           FcCharSetHasChar(charset, kHangulProbe);
    if (hasHangul && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      out.file = reinterpret_cast<const char*>(file);
      out.index = index;
      out.bold = weight >= FC_WEIGHT_BOLD;
      ok = true;
    }
    FcPatternDestroy(match);
  }
  if (!ok) {
    error = "no installed font covers Hangul (fontconfig found none for sans-serif:lang=ko); "
            "install fonts-nanum (tools/setup.sh does)";
  }
  return ok;
}
}  // namespace
#endif

namespace {

// The regular face and the bold one (the regular face, to be made bold, when no bold face is
// installed), or why there is no font.
struct FoundFonts {
  bool ok = false;
  FontFace regular, bold;
  std::string error;
};

FoundFonts FindFonts() {
  FoundFonts f;
#ifdef __EMSCRIPTEN__
  f.ok = FindHangulFont(false, f.regular, f.error);
  std::string ignored;
  const bool bold = f.ok && FindHangulFont(true, f.bold, ignored);
#else
  // One configuration for both lookups: reading it is most of the cost.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    f.error = "fontconfig does not start; no font for the UI";
    return f;
  }
  f.ok = FindHangulFontIn(config, false, f.regular, f.error);
  std::string ignored;
  const bool bold = f.ok && FindHangulFontIn(config, true, f.bold, ignored);
  FcConfigDestroy(config);
#endif
  if (!bold || !f.bold.bold) {
    f.bold = f.regular;
    f.bold.bold = false;
  }
  return f;
}

std::future<FoundFonts> prefetched;  // main thread

}  // namespace

void PrefetchFonts() {
#ifndef __EMSCRIPTEN__  // no threads in a page; the lookup is quick there
  if (!prefetched.valid()) prefetched = std::async(std::launch::async, FindFonts);
#endif
}

bool TextCache::Init(std::string& error) {
  if (ready_) return true;
  FoundFonts found = prefetched.valid() ? prefetched.get() : FindFonts();
  if (!found.ok) {
    error = found.error;
    return false;
  }
  regular_ = found.regular;
  bold_ = found.bold;
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) {
      error = std::string("SDL_ttf does not start: ") + TTF_GetError();
      return false;
    }
    ttfStarted_ = true;
  }
  // Open one size now so a broken font file shows up here, not at the first text.
  if (!Font(16, false)) {
    error = "cannot open the font " + regular_.file + ": " + TTF_GetError();
    Shutdown();
    return false;
  }
  ready_ = true;
  return true;
}

void TextCache::Shutdown() {
  for (auto& [key, entry] : entries_) Batch2D::Release(entry.image.texture);
  entries_.clear();
  for (OpenFace* open : {&regularFont_, &boldFont_}) {
    if (open->font) TTF_CloseFont(static_cast<TTF_Font*>(open->font));
    *open = {};
  }
  if (ttfStarted_) TTF_Quit();
  ttfStarted_ = false;
  ready_ = false;
}

void* TextCache::Font(int pixelSize, bool bold) {
  // One open face per weight, set to the size asked for: each open face holds the font file's
  // tables (a Hangul font's are large), and the UI uses a dozen sizes.
  OpenFace& open = bold ? boldFont_ : regularFont_;
  if (!open.font) {
    const FontFace& face = bold ? bold_ : regular_;
    TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), pixelSize, face.index);
    if (!font) return nullptr;
    if (bold && !face.bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    open = {font, pixelSize};
  } else if (open.size != pixelSize) {
    if (TTF_SetFontSize(static_cast<TTF_Font*>(open.font), pixelSize) != 0) return nullptr;
    open.size = pixelSize;
  }
  return open.font;
}

bool TextCache::Rasterise(const std::string& text, int pixelSize, bool bold, int wrapWidth, int hAlign,
                          TextPixels& out) {
  if (text.empty()) return false;
  auto* font = static_cast<TTF_Font*>(Font(std::clamp(pixelSize, 1, 512), bold));
  if (!font) return false;
  TTF_SetFontWrappedAlign(font, hAlign == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                : hAlign == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                              : TTF_WRAPPED_ALIGN_LEFT);
  // SDL_ttf breaks a word that is wider than the line into pieces; keep words whole and let
  // such a line run past the rectangle instead ("1234m" must never split).
  if (wrapWidth > 0) {
    size_t begin = 0;
    while (begin < text.size()) {
      const size_t end = std::min(text.find_first_of(" \n", begin), text.size());
      int w = 0, h = 0;
      if (end > begin && TTF_SizeUTF8(font, text.substr(begin, end - begin).c_str(), &w, &h) == 0)
        wrapWidth = std::max(wrapWidth, w + 1);
      begin = end + 1;
    }
  }
  // White glyphs; the colour is applied when drawing, so a colour change costs no raster.
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(std::max(wrapWidth, 0)));
  if (!surface) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return false;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    std::copy(row, row + rgba->w * 4, out.rgba.begin() + static_cast<ptrdiff_t>(y) * rgba->w * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return true;
}

const TextImage* TextCache::Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, int hAlign) {
  if (!ready_ || text.empty()) return nullptr;
  Key key{text, pixelSize, bold, wrapWidth, hAlign};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return &it->second.image;
  }
  TextPixels pixels;
  if (!Rasterise(text, pixelSize, bold, wrapWidth, hAlign, pixels)) return nullptr;
  // The box of pixels with any coverage, grown by one clear texel so that filtering at its
  // edges reads what it read in the whole picture.
  int x0 = pixels.width, y0 = pixels.height, x1 = -1, y1 = -1;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      if (pixels.rgba[(static_cast<size_t>(y) * pixels.width + x) * 4 + 3]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // all clear (spaces): one texel
  x0 = std::max(x0 - 1, 0);
  y0 = std::max(y0 - 1, 0);
  x1 = std::min(x1 + 1, pixels.width - 1);
  y1 = std::min(y1 + 1, pixels.height - 1);
  Entry e;
  e.image.width = pixels.width;
  e.image.height = pixels.height;
  e.image.left = x0;
  e.image.top = y0;
  e.image.partWidth = x1 - x0 + 1;
  e.image.partHeight = y1 - y0 + 1;
  e.image.texture = Batch2D::Upload(e.image.partWidth, e.image.partHeight,
                                    pixels.rgba.data() + (static_cast<size_t>(y0) * pixels.width + x0) * 4,
                                    pixels.width * 4);
  e.lastUsed = frame_;
  return &entries_.emplace(std::move(key), e).first->second.image;
}

void TextCache::EndFrame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      Batch2D::Release(it->second.image.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace eng::ui
