#pragma once
// Internal to engine/ui: the font (found through fontconfig, Hangul required) and the cache of
// rasterised text lines as GL textures.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace eng::ui {

/// A font file and face.
struct FontFace {
  std::string file;
  int index = 0;      ///< face index inside a .ttc collection
  bool bold = false;  ///< the face itself is bold (else bold is synthesised)
};

/// Asks fontconfig for sans-serif with lang ko (bold weight if asked) and checks that the match
/// really covers Hangul (U+D654); false and a reason naming the fix when no such font exists.
bool FindHangulFont(bool bold, FontFace& out, std::string& error);

/// Starts looking up the UI's fonts on a thread of its own (fontconfig reads its whole
/// configuration first, which takes a while), so the first TextCache::Init finds them ready.
void PrefetchFonts();

/// A rasterised text: white glyphs with coverage in alpha, RGBA rows top first.
struct TextPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/// A text's texture and its size in pixels. The texture holds only the part with ink (and a
/// clear border of one texel): the empty rest of the line box costs nothing to draw.
struct TextImage {
  unsigned texture = 0;
  int width = 0;   ///< the whole rasterised line box, for placing the text
  int height = 0;
  int left = 0;    ///< the textured part inside the box, pixels from its top-left corner
  int top = 0;
  int partWidth = 0;
  int partHeight = 0;
};

class TextCache {
 public:
  /// Starts SDL_ttf and finds the regular and bold faces; false and a reason when none fits.
  bool Init(std::string& error);
  /// Frees every texture (needs the GL context) and closes the fonts.
  void Shutdown();
  bool Ready() const { return ready_; }

  /// Rasterises without GL (tests, and the upload below). hAlign 0 left, 1 centre, 2 right
  /// aligns wrapped lines; wrapWidth 0 breaks only at "\n". False for empty text.
  bool Rasterise(const std::string& text, int pixelSize, bool bold, int wrapWidth, int hAlign, TextPixels& out);
  /// The cached texture of a text, made on first use; nullptr for empty text or a failure.
  const TextImage* Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, int hAlign);
  /// Ends a frame: textures unused for a while are freed.
  void EndFrame();
  size_t CachedCount() const { return entries_.size(); }

 private:
  struct Entry {
    TextImage image;
    uint64_t lastUsed = 0;
  };
  using Key = std::tuple<std::string, int, bool, int, int>;
  void* Font(int pixelSize, bool bold);  // TTF_Font*, valid until the next call

  bool ready_ = false;
  bool ttfStarted_ = false;
  FontFace regular_;
  FontFace bold_;
  struct OpenFace {
    void* font = nullptr;  // TTF_Font*
    int size = 0;
  };
  OpenFace regularFont_, boldFont_;
  std::map<Key, Entry> entries_;
  uint64_t frame_ = 0;
};

}  // namespace eng::ui
