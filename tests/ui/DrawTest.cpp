// Drawing into an off-screen GLES 3.0 context: Korean text against a reference picture, fills,
// bars, draw order and overlay labels. Skips itself where no GLES 3.0 context can be made.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/Batch2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutBox.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"

namespace {

/// RGBA pixels of the target, rows bottom first as GL reads them.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
  glm::ivec4 Pixel(int x, int y) const {
    const uint8_t* p = At(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
};

class DrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keep Mesa's driver loaded to the end so the leak checker does not blame it.
    for (const char* lib : {"libEGL_mesa.so.0", "libglapi.so.0", "libgbm.so.1",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "1", 0);  // the same pixels on every machine
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      skipReason = std::string("no video: ") + SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window = SDL_CreateWindow("ui-test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) context = SDL_GL_CreateContext(window);
    if (!context) {
      skipReason = std::string("no GLES 3.0 context: ") + SDL_GetError();
      return;
    }
    SDL_GL_MakeCurrent(window, context);
  }
  static void TearDownTestSuite() {
    if (context) {
      eng::Ui::ShutdownGraphics();
      SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
    SDL_Quit();
  }

  void SetUp() override {
    if (!context) GTEST_SKIP() << skipReason;
    eng::RegisterUiComponents();
    eng::Scene::SetCurrent(&scene);
    std::string error;
    ASSERT_TRUE(eng::Ui::InitGraphics(error)) << error;
  }
  void TearDown() override {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colour) glDeleteRenderbuffers(1, &colour);
    eng::Scene::SetCurrent(nullptr);
  }

  /// A canvas on a screen of w x h pixels, drawn into a fresh target of that size.
  eng::Object* MakeCanvas(int w, int h) {
    width = w;
    height = h;
    eng::Ui::SetScreenSize(w, h);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    eng::Object* c = scene.CreateObject("Canvas");
    c->AddComponent<eng::Canvas>();
    return c;
  }

  eng::Object* Box(eng::Object* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 size, glm::vec2 pos) {
    eng::Object* o = scene.CreateObject("box", parent);
    auto* b = o->AddComponent<eng::LayoutBox>();
    b->anchorMin = anchorMin;
    b->anchorMax = anchorMax;
    b->size = size;
    o->SetLocalPosition({pos, 0});
    return o;
  }

  /// Clears to white, draws the UI, reads the target back.
  Picture DrawAndRead() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    eng::Ui::Draw(scene, width, height);
    Picture p;
    p.w = width;
    p.h = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return p;
  }

  static inline SDL_Window* window = nullptr;
  static inline SDL_GLContext context = nullptr;
  static inline std::string skipReason;
  eng::Scene scene{"draw-test"};
  GLuint fbo = 0, colour = 0;
  int width = 0, height = 0;
};

bool Near(glm::ivec4 a, glm::ivec4 b, int tol = 8) {
  const glm::ivec4 d = glm::abs(a - b);
  return d.r <= tol && d.g <= tol && d.b <= tol && d.a <= tol;
}

TEST_F(DrawTest, KoreanTextMatchesItsReferencePicture) {
  // 360 x 160 pixels: half the reference width, so a 80-unit font is 40 pixels.
  eng::Object* canvas = MakeCanvas(360, 160);
  eng::Object* o = Box(canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* text = o->AddComponent<eng::Text>();
  text->text = "최고 기록";
  text->fontSize = 80;
  text->color = {0, 0, 0, 1};
  text->alignment = eng::TextAnchor::MiddleCenter;
  const Picture pic = DrawAndRead();

  // Glyph pixels: dark ones, all near the middle.
  int dark = 0;
  glm::ivec2 lo{width, height}, hi{0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pic.At(x, y)[0] < 128) {
        ++dark;
        lo = glm::min(lo, {x, y});
        hi = glm::max(hi, {x, y});
      }
  EXPECT_GT(dark, 600) << "no glyphs drawn";
  EXPECT_NEAR((lo.x + hi.x) / 2.0, width / 2.0, 6.0);
  EXPECT_NEAR((lo.y + hi.y) / 2.0, height / 2.0, 8.0);
  EXPECT_GT(hi.x - lo.x, 120) << "four syllables and a space at 40 px";
  EXPECT_LT(hi.y - lo.y, 48);

  const std::string out = std::string(SPINDREL_UI_OUTPUT_DIR) + "/korean_text.png";
  stbi_flip_vertically_on_write(1);
  ASSERT_TRUE(stbi_write_png(out.c_str(), width, height, 4, pic.rgba.data(), width * 4));

  const std::string ref = std::string(SPINDREL_UI_REFERENCE_DIR) + "/korean_text.png";
  if (std::getenv("SPINDREL_UPDATE_REFERENCE")) std::filesystem::copy_file(out, ref, std::filesystem::copy_options::overwrite_existing);
  int rw = 0, rh = 0, rc = 0;
  stbi_set_flip_vertically_on_load(1);
  unsigned char* refPixels = stbi_load(ref.c_str(), &rw, &rh, &rc, 4);
  ASSERT_NE(refPixels, nullptr) << "no reference picture " << ref << " (SPINDREL_UPDATE_REFERENCE=1 writes it)";
  ASSERT_EQ(rw, width);
  ASSERT_EQ(rh, height);
  // Tolerance for rasteriser and font-hinting differences: small average, few strong misses.
  double sum = 0;
  int strong = 0;
  for (size_t i = 0; i < pic.rgba.size(); ++i) {
    const int d = std::abs(static_cast<int>(pic.rgba[i]) - refPixels[i]);
    sum += d;
    if (d > 96) ++strong;
  }
  stbi_image_free(refPixels);
  EXPECT_LT(sum / static_cast<double>(pic.rgba.size()), 2.0) << "compare " << out << " with " << ref;
  EXPECT_LT(strong, 200) << "compare " << out << " with " << ref;
}

TEST_F(DrawTest, TextKeepsItsPlaceWhenTurnedAndWhenDrawnOnWholePixels) {
  // Only the inked part of a text's line box is drawn; the ink must land where it sits in the
  // whole box. Leading spaces and capitals leave much of the box empty on the left and below.
  eng::Object* canvas = MakeCanvas(360, 160);  // scale 0.5: 80 units are 40 pixels
  eng::Object* o = Box(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 200}, {0, 0});
  auto* text = o->AddComponent<eng::Text>();
  text->text = "   TEN";
  text->fontSize = 80;
  text->color = {0, 0, 0, 1};
  text->alignment = eng::TextAnchor::UpperLeft;
  struct Ink {
    int count = 0;
    glm::ivec2 lo{1 << 20}, hi{-1};
  };
  auto ink = [&](const Picture& pic) {
    Ink k;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (pic.At(x, y)[0] < 128) {
          ++k.count;
          k.lo = glm::min(k.lo, {x, y});
          k.hi = glm::max(k.hi, {x, y});
        }
    return k;
  };
  // Where the ink is in the whole rasterised line (rows top first).
  eng::ui::TextCache cache;
  std::string error;
  ASSERT_TRUE(cache.Init(error)) << error;
  eng::ui::TextPixels line;
  ASSERT_TRUE(cache.Rasterise(text->text, 40, false, 0, 0, line));
  int left = line.width, top = line.height;
  for (int y = 0; y < line.height; ++y)
    for (int x = 0; x < line.width; ++x)
      if (line.rgba[(static_cast<size_t>(y) * line.width + x) * 4 + 3] >= 128) {
        left = std::min(left, x);
        top = std::min(top, y);
      }
  cache.Shutdown();
  ASSERT_GT(left, 10) << "the spaces should leave room on the left";

  const Ink upright = ink(DrawAndRead());
  ASSERT_GT(upright.count, 300);
  // The box's upper-left corner is at pixel (30, 130), rows counting up.
  EXPECT_NEAR(upright.lo.x, 30 + left, 1);
  EXPECT_NEAR(upright.hi.y, 129 - top, 1);

  // Turned half a turn (not on whole pixels any more): the same ink mirrored both ways about
  // the box's centre (180, 80).
  o->SetLocalEulerAngles({0, 0, 180});
  const Ink turned = ink(DrawAndRead());
  EXPECT_NEAR(turned.count, upright.count, upright.count / 10);
  EXPECT_NEAR(turned.lo.x, width - 1 - upright.hi.x, 2);
  EXPECT_NEAR(turned.hi.x, width - 1 - upright.lo.x, 2);
  EXPECT_NEAR(turned.lo.y, height - 1 - upright.hi.y, 2);
  EXPECT_NEAR(turned.hi.y, height - 1 - upright.lo.y, 2);
}

TEST_F(DrawTest, FillsBarsOrderAndOverlayLabels) {
  eng::Object* canvas = MakeCanvas(360, 640);  // scale 0.5
  // A bar across the bottom, half full: red over blue.
  auto* bar = Box(canvas, {0, 0}, {1, 0}, {0, 100}, {0, 100})->AddComponent<eng::ProgressBar>();
  bar->backgroundColor = {0, 0, 1, 1};
  bar->fillColor = {1, 0, 0, 1};
  bar->SetMax(80);
  bar->SetValue(40);
  // A quarter of a ring from the top, clockwise, in a 400-unit square at the centre.
  auto* ring = Box(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0})->AddComponent<eng::Image>();
  ring->color = {0, 0.5f, 0, 1};
  ring->fillMethod = eng::FillMethod::Radial360;
  ring->fillOrigin = 2;
  ring->SetFill(0.25f);
  // Two overlapping squares near the top: the later one is drawn over the earlier.
  Box(canvas, {0.5f, 1}, {0.5f, 1}, {200, 200}, {-50, -300})->AddComponent<eng::Image>()->color = {1, 1, 0, 1};
  Box(canvas, {0.5f, 1}, {0.5f, 1}, {200, 200}, {50, -300})->AddComponent<eng::Image>()->color = {1, 0, 1, 1};
  // An inactive image covering everything draws nothing.
  eng::Object* hidden = Box(canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  hidden->AddComponent<eng::Image>()->color = {0, 0, 0, 1};
  hidden->SetActive(false);
  // An opaque bar across the top, under the label: the label is drawn over every canvas.
  Box(canvas, {0, 1}, {1, 1}, {0, 120}, {0, 0})->AddComponent<eng::Image>()->color = {0, 0, 0, 1};
  // An overlay label at the top-left, as the frame-rate line is written (origin top-left).
  eng::GuiStyle style;
  style.fontSize = 25;
  style.color = {0, 1, 1, 1};
  eng::Gui::Label({0, 0, 360, 25}, "16.7ms (60.0) //worst : 60.0", style);

  const Picture pic = DrawAndRead();
  stbi_flip_vertically_on_write(1);
  const std::string out = std::string(SPINDREL_UI_OUTPUT_DIR) + "/fills.png";
  EXPECT_TRUE(stbi_write_png(out.c_str(), width, height, 4, pic.rgba.data(), width * 4));
  const glm::ivec4 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 128, 0, 255}, white{255, 255, 255, 255};
  // Bar: centred 100 units up, so y 25..75 pixels; fill to x 180.
  EXPECT_TRUE(Near(pic.Pixel(90, 50), red));
  EXPECT_TRUE(Near(pic.Pixel(270, 50), blue));
  EXPECT_TRUE(Near(pic.Pixel(90, 80), white));
  // Ring: centre (180, 320), 200 pixels square; upper-right quadrant filled only.
  EXPECT_TRUE(Near(pic.Pixel(230, 370), green));
  EXPECT_TRUE(Near(pic.Pixel(130, 370), white));
  EXPECT_TRUE(Near(pic.Pixel(230, 270), white));
  // Squares: overlap at x 180 (between their centres 155 and 205), y 490.
  EXPECT_TRUE(Near(pic.Pixel(180, 490), {255, 0, 255, 255}));
  EXPECT_TRUE(Near(pic.Pixel(120, 490), {255, 255, 0, 255}));
  // Label: cyan pixels in the top rows; descenders may hang a little below the 25-pixel
  // rectangle (nothing is clipped), but no further.
  int cyanTop = 0, cyanBelow = 0;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      const glm::ivec4 p = pic.Pixel(x, y);
      if (p.r >= 100 || p.g <= 200 || p.b <= 200) continue;
      if (y >= height - 25) ++cyanTop;
      else if (y < height - 25 - 8) ++cyanBelow;
    }
  EXPECT_GT(cyanTop, 100);
  EXPECT_EQ(cyanBelow, 0);
  EXPECT_TRUE(eng::Gui::Queued().empty()) << "labels are drawn once";
}

TEST_F(DrawTest, OpaqueImagesTellWhatTheyHideAndDrawTheSameWhenLaidOutAhead) {
  eng::Object* canvas = MakeCanvas(360, 640);  // scale 0.5
  // 64 x 64 sprites: an opaque disc, and a ring with a clear middle.
  const auto round = [](float inner) {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float r = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f);
        uint8_t* p = &px[(y * 64 + x) * 4];
        p[0] = 200, p[1] = 40, p[2] = 90;
        p[3] = r < 30.0f && r >= inner ? 255 : r < 31.0f && r >= inner ? 128 : 0;
      }
    return eng::Sprite::FromPixels(64, 64, std::move(px));
  };
  const auto image = [&](glm::vec2 pos, glm::vec2 size, glm::vec4 color, std::shared_ptr<eng::Sprite> sprite) {
    auto* img = Box(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos)->AddComponent<eng::Image>();
    img->color = color;
    img->texture.ptr = std::move(sprite);
    return img;
  };
  image({-150, 300}, {300, 200}, {0, 0, 1, 1}, nullptr);         // plain and opaque: hides its whole rect
  image({150, 300}, {300, 200}, {0, 0, 1, 0.5f}, nullptr);       // see-through: hides nothing
  image({-150, -300}, {300, 300}, {1, 1, 1, 1}, round(0.0f));    // a disc: hides its middle
  image({150, -300}, {300, 300}, {1, 1, 1, 1}, round(12.0f));    // a ring: nothing (its middle is clear)
  image({0, 0}, {40, 40}, {0, 1, 0, 1}, nullptr);                // too small to be worth a draw

  // Laid out ahead (the sprites are uploaded then), drawn over white; then drawn over black
  // without the layout ahead.
  std::vector<glm::vec2> quads;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  eng::Ui::Prepare(scene, width, height, quads);
  const Picture onWhite = DrawAndRead();
  ASSERT_EQ(quads.size(), 8u) << "the plain square and the disc";
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  eng::Ui::Draw(scene, width, height);
  Picture onBlack = onWhite;
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, onBlack.rgba.data());

  // Every pixel whose centre a quad covers is the same over either background: the UI paints
  // it opaque, whatever was under it.
  for (size_t q = 0; q < quads.size(); q += 4) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (size_t i = q; i < q + 4; ++i) {
      const glm::vec2 px = (quads[i] + 1.0f) * 0.5f * glm::vec2(width, height);
      lo = glm::min(lo, px);
      hi = glm::max(hi, px);
    }
    int inside = 0;
    for (int y = static_cast<int>(lo.y); y < static_cast<int>(std::ceil(hi.y)); ++y)
      for (int x = static_cast<int>(lo.x); x < static_cast<int>(std::ceil(hi.x)); ++x) {
        if (x + 0.5f < lo.x || x + 0.5f > hi.x || y + 0.5f < lo.y || y + 0.5f > hi.y) continue;
        ++inside;
        ASSERT_EQ(onWhite.Pixel(x, y), onBlack.Pixel(x, y)) << "quad " << q / 4 << " at " << x << "," << y;
      }
    EXPECT_GT(inside, 40 * 40) << "quad " << q / 4;
  }
  // The plain square's quad is its whole rect: 150 x 100 pixels centred at (105, 470).
  EXPECT_NEAR((quads[0].x + 1.0f) * 180.0f, 30.0f, 0.01f);
  EXPECT_NEAR((quads[2].y + 1.0f) * 320.0f, 520.0f, 0.01f);
  // The disc's quad lies inside the disc (radius 30 texels of 64 across 150 pixels).
  for (size_t i = 4; i < 8; ++i) {
    const glm::vec2 px = (quads[i] + 1.0f) * 0.5f * glm::vec2(width, height);
    EXPECT_LT(glm::distance(px, glm::vec2(105.0f, 170.0f)), 30.0f / 64.0f * 150.0f);
  }
}

TEST_F(DrawTest, SpritesDrawnInPartsGiveThePixelsOfTheWholeSprite) {
  eng::Object* canvas = MakeCanvas(360, 640);  // scale 0.5: every corner below is exact in float
  // White sprites with soft edges, at the sizes of the game's: a disc and a ring with a clear
  // middle (128 x 128), a pill (384 x 128), a square.
  const auto paint = [](int w, int h, auto alpha) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[(static_cast<size_t>(y) * w + x) * 4 + 3] = alpha(x + 0.5f, y + 0.5f);
    return px;
  };
  const auto edge = [](float r, float outer) -> uint8_t {
    return r < outer ? 255 : r < outer + 1.5f ? static_cast<uint8_t>(255 * (outer + 1.5f - r) / 1.5f) : 0;
  };
  const auto disc = paint(128, 128, [&](float x, float y) { return edge(std::hypot(x - 64, y - 64), 60); });
  const auto ring = paint(128, 128, [&](float x, float y) {
    const float r = std::hypot(x - 64, y - 64);
    return r < 28 ? static_cast<uint8_t>(0) : edge(r, 60);
  });
  const auto pill = paint(384, 128, [&](float x, float y) {
    return edge(std::hypot(x - std::clamp(x, 64.0f, 320.0f), y - 64), 60);
  });
  struct Placed {
    const std::vector<uint8_t>* px;
    int w, h;
    glm::vec2 pos, size;  // canvas units: pixels are half of them
    glm::vec4 color;
  };
  std::vector<Placed> placed = {
      {&disc, 128, 128, {-150, -300}, {300, 300}, {1, 0.5f, 0, 1}},             // magnified
      {&disc, 128, 128, {100.5f, 200.25f}, {77, 51}, {0.25f, 0.75f, 1, 0.5f}},  // small, see-through
      {&ring, 128, 128, {0, 0}, {256, 256}, {1, 1, 1, 1}},                      // texel for pixel
      {&pill, 384, 128, {0, 400}, {500, 90}, {0.1f, 0.2f, 0.3f, 1}},            // stretched
  };
  // Squares in many tints, some halfway between two steps of a channel or see-through: the
  // plain colour must round as the texture read does.
  const auto square = paint(128, 128, [](float, float) { return static_cast<uint8_t>(255); });
  for (int i = 0; i < 48; ++i) {
    const float step = (static_cast<float>(i * 5) + (i % 2 ? 0.5f : 0.25f)) / 255.0f;
    const glm::vec4 tint{step, 1.0f - step, std::fmod(step * 7.0f, 1.0f), i % 3 ? 1.0f : 0.3f + step * 0.5f};
    placed.push_back({&square, 128, 128, {-330.0f + static_cast<float>(i % 12) * 60.0f, -560.0f + static_cast<float>(i / 12) * 50.0f},
                      {40, 40}, tint});
  }
  for (const Placed& p : placed) {
    auto* img = Box(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, p.size, p.pos)->AddComponent<eng::Image>();
    img->color = p.color;
    img->texture.ptr = eng::Sprite::FromPixels(p.w, p.h, *p.px);
  }

  // The same sprites drawn whole, each as one textured quad, in a batch of the test's own.
  eng::ui::Batch2D whole;
  std::string error;
  ASSERT_TRUE(whole.Init(error)) << error;
  std::vector<unsigned> textures;
  for (const Placed& p : placed) textures.push_back(eng::ui::Batch2D::Upload(p.w, p.h, p.px->data(), p.w * 4));
  const auto rectOf = [&](const Placed& p) {  // lower-left and size in pixels
    const glm::vec2 size = p.size * 0.5f;
    return std::pair{glm::vec2(width, height) * 0.5f + p.pos * 0.5f - size * 0.5f, size};
  };

  // Backgrounds: white, black, and squares of two colours.
  const auto background = [&](int kind) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const float grey = kind == 0 ? 1.0f : 0.0f;
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (kind != 2) return;
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.3f, 0.8f, 0.45f, 1);
    for (int y = 0; y < height; y += 14)
      for (int x = (y / 14) % 2 * 14; x < width; x += 28) {
        glScissor(x, y, 14, 14);
        glClear(GL_COLOR_BUFFER_BIT);
      }
    glDisable(GL_SCISSOR_TEST);
  };
  const auto read = [&] {
    Picture pic{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pic.rgba.data());
    return pic;
  };

  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind == 0 ? "over white" : kind == 1 ? "over black" : "over squares");
    background(kind);
    eng::Ui::Draw(scene, width, height);
    const Picture parts = read();
    background(kind);
    whole.Begin(width, height, glm::vec2(width, height));
    for (size_t i = 0; i < placed.size(); ++i) {
      const auto [lo, size] = rectOf(placed[i]);
      const glm::vec2 c[4] = {lo, lo + glm::vec2(size.x, 0), lo + size, lo + glm::vec2(0, size.y)};
      const glm::vec4 k = placed[i].color;
      whole.Quad(textures[i], c, {0, 0}, {1, 1}, {k.r * k.a, k.g * k.a, k.b * k.a, k.a});
    }
    whole.End();
    const Picture ref = read();

    // Clear and solid parts give the very same pixels; textured parts may differ by one step
    // where a texture coordinate, interpolated over a smaller quad, rounds the other way.
    int solidPixels = 0, clearPixels = 0, offByOne = 0;
    std::vector<char> exact(static_cast<size_t>(width) * height, 0);  // 1 clear, 2 solid
    for (const Placed& p : placed) {
      const auto [lo, size] = rectOf(p);
      const eng::ui::SpriteParts sp = eng::ui::SpritePartsOf(p.w, p.h, p.px->data());
      ASSERT_FALSE(sp.bands.empty());
      const auto mark = [&](int x0, int x1, int y0, int y1, char what) {
        const float sx0 = lo.x + size.x * x0 / p.w, sx1 = lo.x + size.x * x1 / p.w;
        const float sy0 = lo.y + size.y * (1.0f - static_cast<float>(y1) / p.h);
        const float sy1 = lo.y + size.y * (1.0f - static_cast<float>(y0) / p.h);
        for (int y = std::max(0, static_cast<int>(sy0)); y < std::min(height, static_cast<int>(sy1) + 1); ++y)
          for (int x = std::max(0, static_cast<int>(sx0)); x < std::min(width, static_cast<int>(sx1) + 1); ++x)
            if (x + 0.5f > sx0 + 0.01f && x + 0.5f < sx1 - 0.01f && y + 0.5f > sy0 + 0.01f && y + 0.5f < sy1 - 0.01f)
              exact[static_cast<size_t>(y) * width + x] = what;
      };
      for (const eng::ui::SpriteBand& b : sp.bands) {
        mark(0, b.clearLeft, b.y0, b.y1, 1);
        mark(b.clearRight, p.w, b.y0, b.y1, 1);
        if (b.solid1 > b.solid0) mark(b.solid0, b.solid1, b.y0, b.y1, sp.solid == glm::u8vec4(0) ? 1 : 2);
      }
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const char what = exact[static_cast<size_t>(y) * width + x];
        solidPixels += what == 2;
        clearPixels += what == 1;
        if (what) {
          ASSERT_EQ(parts.Pixel(x, y), ref.Pixel(x, y)) << (what == 2 ? "solid" : "clear") << " at " << x << "," << y;
        } else {
          ASSERT_TRUE(Near(parts.Pixel(x, y), ref.Pixel(x, y), 1)) << "at " << x << "," << y;
          offByOne += parts.Pixel(x, y) != ref.Pixel(x, y);
        }
      }
    EXPECT_GT(solidPixels, 15000) << "most of the disc and the pill are drawn as a plain colour";
    EXPECT_GT(clearPixels, 2000) << "the corners and the ring's middle are not drawn";
    EXPECT_LT(offByOne, 200);
  }
  for (unsigned t : textures) eng::ui::Batch2D::Release(t);
  whole.Shutdown();
}

// Rasterising needs the font but no GL.
TEST(TextRaster, LinesBreakAtGapsAndNewlinesButNeverInsideAWord) {
  eng::ui::TextCache cache;
  std::string error;
  ASSERT_TRUE(cache.Init(error)) << error;
  eng::ui::TextPixels one, pix;
  ASSERT_TRUE(cache.Rasterise("1234567m", 30, false, 0, 0, one));
  // A word wider than the line stays whole and runs past it.
  ASSERT_TRUE(cache.Rasterise("1234567m", 30, false, 40, 0, pix));
  EXPECT_EQ(pix.height, one.height);
  // Two words that do not fit side by side take two lines, as does a newline with no wrap.
  ASSERT_TRUE(cache.Rasterise("코인이 부족합니다", 30, false, 150, 1, pix));
  EXPECT_GE(pix.height, one.height * 2 - 2);
  ASSERT_TRUE(cache.Rasterise("Right\naligned", 30, false, 0, 2, pix));
  EXPECT_GE(pix.height, one.height * 2 - 2);
  EXPECT_FALSE(cache.Rasterise("", 30, false, 0, 0, pix));
  cache.Shutdown();
}

// One open face per weight serves every size: a size asked for again after others draws as it
// did the first time.
TEST(TextRaster, ASizeDrawsTheSameAfterOtherSizesInEitherWeight) {
  eng::ui::TextCache cache;
  std::string error;
  ASSERT_TRUE(cache.Init(error)) << error;
  for (bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "regular");
    eng::ui::TextPixels first, big, again;
    ASSERT_TRUE(cache.Rasterise("PLAY 1234", 30, bold, 0, 0, first));
    ASSERT_TRUE(cache.Rasterise("PLAY 1234", 60, bold, 0, 0, big));
    ASSERT_TRUE(cache.Rasterise("PLAY 1234", 30, bold, 0, 0, again));
    EXPECT_GT(big.height, first.height * 3 / 2);
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
    EXPECT_TRUE(again.rgba == first.rgba);
  }
  cache.Shutdown();
}

}  // namespace
