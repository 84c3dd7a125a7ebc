// Drawing tests, off-screen through EGL on Mesa's software rasteriser. Each test builds its
// scene in code and reads the render target back. Skipped when no GL ES context can be made.
//
// The reference picture is tests/render/reference/scene.png. To redraw it after a deliberate
// change of the renderer, run with SPINDREL_UPDATE_REFERENCES=1 and look at the new file.
#include <dlfcn.h>

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/sdl/Platform.h"
#include "engine/platform/sdl/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sky.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace {

constexpr int kW = 180, kH = 320;

// LeakSanitizer checks after the driver has been unloaded and then blames its allocations on
// us; keeping the driver's files loaded for the whole run lets it see them as reachable.
void PinMesaDriver() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const char* lib : {"libEGL_mesa.so.0", "libglapi.so.0", "libgbm.so.1",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

struct Rgb {
  int r, g, b;
};

class RenderGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("LP_NUM_THREADS", "1", 0);
    PinMesaDriver();
    eng::RegisterRenderComponents();
    eng::WindowOptions o;
    o.offscreen = true;
    o.width = kW;
    o.height = kH;
    window_ = eng::Window::Create(o).release();
    if (!window_) return;
    renderer_ = new eng::Renderer();
    if (!renderer_->Init(kW, kH)) {
      delete renderer_;
      renderer_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
    delete window_;
    window_ = nullptr;
  }

  void SetUp() override {
    if (!window_ || !renderer_) GTEST_SKIP() << "no OpenGL ES 3.0 context off-screen (EGL unavailable)";
    renderer_->Resize(kW, kH);
    eng::Screen::SetSize(kW, kH);
    eng::Screen::SetResolution(0, 0, false);
    eng::Sky::Reset();
    scene_ = std::make_unique<eng::Scene>("render-test");
    eng::Scene::SetCurrent(scene_.get());
  }
  void TearDown() override {
    eng::Scene::SetCurrent(nullptr);
    scene_.reset();
    eng::Sky::Reset();
  }

  static std::shared_ptr<eng::Material> Mat(glm::vec4 color, bool lit = true) {
    auto m = std::make_shared<eng::Material>();
    m->color = color;
    m->lit = lit;
    return m;
  }

  /// Checker of 8 x 8 squares, dark and light grey.
  static std::shared_ptr<eng::Texture> Checker() {
    const int n = 64;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const uint8_t v = ((x / 8 + y / 8) % 2) ? 235 : 90;
        uint8_t* p = &px[(y * n + x) * 4];
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    return eng::Texture::FromPixels(n, n, std::move(px), "checker");
  }

  eng::Camera* AddCamera(glm::vec3 pos, glm::vec3 euler) {
    eng::Object* o = scene_->CreateObject("Main Camera");
    o->SetPosition(pos);
    o->SetEulerAngles(euler);
    auto* cam = o->AddComponent<eng::Camera>();
    cam->fieldOfView = 60.0f;
    return cam;
  }

  eng::MeshRenderer* AddMesh(const char* name, eng::MeshShape shape, glm::vec3 pos, glm::vec3 scale,
                             std::shared_ptr<eng::Material> m) {
    eng::Object* o = scene_->CreateObject(name);
    o->SetPosition(pos);
    o->SetLocalScale(scale);
    auto* r = o->AddComponent<eng::MeshRenderer>();
    r->mesh = shape;
    r->SetMaterial(std::move(m));
    return r;
  }

  /// Camera, light, gradient sky, a textured cylinder along X and a glossy sphere on it.
  void BuildTestScene() {
    AddCamera({2.6f, 3.0f, -5.5f}, {18.0f, -20.0f, 0.0f});
    eng::Object* sun = scene_->CreateObject("Sun");
    sun->SetEulerAngles({55.0f, 35.0f, 0.0f});
    auto* light = sun->AddComponent<eng::Light>();
    light->ambientColor = {0.35f, 0.37f, 0.42f, 1.0f};
    eng::Sky::SetColor("_Color1", {0.95f, 0.62f, 0.42f, 0.0f});
    eng::Sky::SetColor("_Color2", {0.25f, 0.45f, 0.90f, 1.0f});
    eng::Sky::GetMaterial().SetFloat("_Exponent", 0.5f);

    auto road = Mat({0.55f, 0.8f, 1.0f, 1.0f});
    road->texture = Checker();
    road->tiling = {2.0f, 8.0f};
    auto* cyl = AddMesh("Cylinder", eng::MeshShape::Cylinder, {0.0f, -1.2f, 2.0f}, {4.0f, 3.0f, 3.0f}, road);
    cyl->segments = 64;
    auto ball = Mat({1.0f, 0.45f, 0.15f, 1.0f});
    ball->SetFloat("_Specular", 0.6f);
    AddMesh("Ball", eng::MeshShape::Sphere, {0.7f, 0.8f, 1.0f}, glm::vec3(0.9f), ball);
  }

  std::vector<uint8_t> Draw() {
    renderer_->DrawScene(*scene_);
    std::vector<uint8_t> px;
    EXPECT_TRUE(renderer_->ReadPixels(px));
    return px;
  }

  /// A pixel of a top-row-first RGBA picture; y counts from the top.
  static Rgb At(const std::vector<uint8_t>& px, int x, int y, int w = kW) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
  }
  static Rgb ToRgb(glm::vec4 c) {
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
  }
  static int Diff(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
  /// A frame's first phase: the last frame's input edges cleared, then the window's events.
  static void Pump() {
    eng::Input::BeginFrame();
    window_->PumpEvents();
  }

  static eng::Window* window_;
  static eng::Renderer* renderer_;
  std::unique_ptr<eng::Scene> scene_;
};

eng::Window* RenderGl::window_ = nullptr;
eng::Renderer* RenderGl::renderer_ = nullptr;

TEST_F(RenderGl, SceneMatchesReferencePicture) {
  BuildTestScene();
  const std::vector<uint8_t> px = Draw();
  const std::string actual = std::string(SPINDREL_RENDER_OUTPUT_DIR) + "/scene.actual.png";
  ASSERT_TRUE(renderer_->Screenshot(actual));

  // The file is the picture the right way up: sky at the top, the cylinder at the bottom.
  int fw = 0, fh = 0, comp = 0;
  stbi_uc* file = stbi_load(actual.c_str(), &fw, &fh, &comp, 4);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fw, kW);
  ASSERT_EQ(fh, kH);
  const std::vector<uint8_t> saved(file, file + kW * kH * 4);
  stbi_image_free(file);
  EXPECT_EQ(saved, px);
  // The orange ball sits above the blue cylinder in the picture.
  double ballY = 0, cylY = 0;
  int ballN = 0, cylN = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgb p = At(px, x, y);
      if (p.r > 180 && p.b < 80) ballY += y, ++ballN;
      if (p.b > p.r + 40) cylY += y, ++cylN;
    }
  ASSERT_GT(ballN, 100);
  ASSERT_GT(cylN, 1000);
  EXPECT_LT(ballY / ballN, cylY / cylN) << "the picture is upside down";

  const std::string reference = std::string(SPINDREL_RENDER_REFERENCE_DIR) + "/scene.png";
  const char* update = std::getenv("SPINDREL_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(renderer_->Screenshot(reference));
    GTEST_SKIP() << "reference redrawn: " << reference;
  }
  stbi_uc* ref = stbi_load(reference.c_str(), &fw, &fh, &comp, 4);
  ASSERT_NE(ref, nullptr) << "no reference picture " << reference << " (run with SPINDREL_UPDATE_REFERENCES=1)";
  ASSERT_EQ(fw, kW);
  ASSERT_EQ(fh, kH);
  // Tolerance for other Mesa builds: small colour steps anywhere, larger ones only along a
  // few edge pixels.
  int far = 0;
  double total = 0.0;
  for (int i = 0; i < kW * kH; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(ref[i * 4 + c]) - int(px[i * 4 + c])));
    total += d;
    if (d > 24) ++far;
  }
  stbi_image_free(ref);
  EXPECT_LT(far, kW * kH / 200) << "pixels far from the reference; compare " << actual << " with " << reference;
  EXPECT_LT(total / (kW * kH), 1.5) << "mean difference from the reference; compare " << actual << " with " << reference;
}

TEST_F(RenderGl, SkyShowsColor1EvenWithZeroAlpha) {
  AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  // Tracks set "_Color1" with alpha 0: the sky must still show it, opaque.
  const glm::vec4 teal{0.2f, 0.6f, 0.55f, 0.0f};
  eng::Sky::SetColor("_Color1", teal);
  eng::Sky::SetColor("_Color2", teal);
  std::vector<uint8_t> px = Draw();
  EXPECT_LE(Diff(At(px, kW / 2, kH / 2), ToRgb(teal)), 1);
  EXPECT_LE(Diff(At(px, 3, 3), ToRgb(teal)), 1);

  // Changing "_Color1" alone changes the sky below the horizon and leaves the top alone.
  const glm::vec4 rose{0.8f, 0.3f, 0.4f, 0.0f};
  eng::Sky::SetColor("_Color1", rose);
  EXPECT_EQ(eng::Sky::GetColor("_Color1"), rose);
  px = Draw();
  EXPECT_LE(Diff(At(px, kW / 2, kH - 3), ToRgb(rose)), 1);
  EXPECT_GT(Diff(At(px, kW / 2, 3), ToRgb(rose)), 10);
}

TEST_F(RenderGl, SkyIsTheGradientOfTheViewRayEverywhere) {
  // Rows wholly below the horizon are flat _Color1, painted by the clear or (when a channel
  // sits on a rounding tie, 0.5 here) by a cheaper program; the picture must still be the
  // gradient of every pixel's ray, with no seam where the parts meet. A tilted and rolled
  // camera puts a slanted horizon across the picture; the pose is also tried upside down.
  const glm::vec4 c2{0.25f, 0.45f, 0.90f, 1.0f};
  const float exponent = 0.7f;
  eng::Sky::SetColor("_Color2", c2);
  eng::Sky::GetMaterial().SetFloat("_Exponent", exponent);
  eng::Camera* cam = AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  for (const glm::vec4 c1 : {glm::vec4{0.95f, 0.62f, 0.42f, 1.0f}, glm::vec4{0.5f, 0.62f, 0.42f, 1.0f}})
  for (const glm::vec3 euler : {glm::vec3{12.0f, 20.0f, 8.0f}, glm::vec3{-15.0f, 0.0f, 180.0f}}) {
    eng::Sky::SetColor("_Color1", c1);
    cam->GetObject().SetEulerAngles(euler);
    const std::vector<uint8_t> px = Draw();
    const eng::Object& o = cam->GetObject();
    const float ty = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    const glm::vec3 rx = o.Right() * (ty * kW / kH), ry = o.Up() * ty, rz = o.Forward();
    int worst = 0, below = 0, above = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float nx = (2.0f * x + 1.0f) / kW - 1.0f, ny = 1.0f - (2.0f * y + 1.0f) / kH;  // y counts from the top
        const glm::vec3 dir = glm::normalize(rz + rx * nx + ry * ny);
        const float t = std::pow(std::clamp(dir.y, 0.0f, 1.0f), exponent);
        (dir.y < 0.0f ? below : above)++;
        worst = std::max(worst, Diff(At(px, x, y), ToRgb(glm::mix(c1, c2, t))));
      }
    EXPECT_GT(below, kW * kH / 10) << "the horizon should cross the picture";
    EXPECT_GT(above, kW * kH / 10) << "the horizon should cross the picture";
    EXPECT_LE(worst, 2) << "the sky is not the gradient everywhere (camera " << euler.x << ", " << euler.y << ", "
                        << euler.z << ", _Color1 red " << c1.r << ")";
  }
}

TEST_F(RenderGl, MaterialInstanceOffsetMovesOnlyItsOwnTexture) {
  AddCamera({0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 0.0f});
  // Lower half of the texture black, upper half white.
  std::vector<uint8_t> tex(4 * 4 * 4, 255);
  for (int i = 0; i < 8; ++i) tex[i * 4] = tex[i * 4 + 1] = tex[i * 4 + 2] = 0;
  auto shared = Mat({1, 1, 1, 1}, false);
  shared->texture = eng::Texture::FromPixels(4, 4, std::move(tex), "halves");
  shared->texture->smooth = false;
  auto* left = AddMesh("Left", eng::MeshShape::Quad, {-0.6f, 0.0f, 0.0f}, glm::vec3(1.0f), shared);
  AddMesh("Right", eng::MeshShape::Quad, {0.6f, 0.0f, 0.0f}, glm::vec3(1.0f), shared);
  const eng::Camera* cam = eng::Camera::Main();
  ASSERT_NE(cam, nullptr);
  // A point a quarter up each quad: v = 0.25, black.
  const glm::vec3 l = cam->WorldToScreenPoint({-0.6f, -0.25f, 0.0f});
  const glm::vec3 r = cam->WorldToScreenPoint({0.6f, -0.25f, 0.0f});
  auto sample = [&](const std::vector<uint8_t>& px, glm::vec3 p) {
    return At(px, static_cast<int>(p.x), kH - 1 - static_cast<int>(p.y)).r;
  };
  std::vector<uint8_t> px = Draw();
  EXPECT_EQ(sample(px, l), 0);
  EXPECT_EQ(sample(px, r), 0);

  left->MaterialInstance()->offset.y = 0.5f;
  px = Draw();
  EXPECT_EQ(sample(px, l), 255) << "the instance's offset scrolls the left quad";
  EXPECT_EQ(sample(px, r), 0) << "the shared material is untouched";
  EXPECT_EQ(shared->offset.y, 0.0f);
}

TEST_F(RenderGl, SpritesHideWhenDisabledAndParticlesDrawWhilePlaying) {
  eng::Camera* cam = AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
  cam->clearFlags = eng::CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
  eng::Object* so = scene_->CreateObject("Sprite");
  auto* sprite = so->AddComponent<eng::SpriteRenderer>();
  sprite->color = {1.0f, 0.0f, 0.0f, 1.0f};
  sprite->size = {2.0f, 2.0f};
  std::vector<uint8_t> px = Draw();
  EXPECT_EQ(Diff(At(px, kW / 2, kH / 2), {255, 0, 0}), 0);
  EXPECT_EQ(renderer_->Stats().sprites, 1);

  sprite->SetEnabled(false);
  px = Draw();
  EXPECT_EQ(Diff(At(px, kW / 2, kH / 2), {0, 0, 0}), 0);

  eng::Object* fx = scene_->CreateObject("Burst");
  fx->SetActive(false);
  auto* effect = fx->AddComponent<eng::ParticleEffect>();
  effect->count = 40;
  effect->speed = {0.5f, 1.0f};
  effect->size = {0.6f, 0.6f};
  effect->endSize = 1.0f;
  effect->endColor = {1.0f, 1.0f, 1.0f, 1.0f};
  fx->SetActive(true);
  px = Draw();
  EXPECT_EQ(renderer_->Stats().particles, 40);
  int lit = 0;
  for (int y = kH / 2 - 20; y < kH / 2 + 20; ++y)
    for (int x = kW / 2 - 20; x < kW / 2 + 20; ++x) lit += At(px, x, y).g > 60;
  EXPECT_GT(lit, 100) << "the burst should light up the middle of the picture";

  effect->Step(effect->Duration());
  px = Draw();
  EXPECT_EQ(renderer_->Stats().particles, 0);
  EXPECT_EQ(Diff(At(px, kW / 2, kH / 2), {0, 0, 0}), 0);
}

TEST_F(RenderGl, PresentLetterboxesTheTargetIntoTheWindow) {
  // A target half as wide as the window: bars left and right, the picture in the middle.
  AddCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  const glm::vec4 c{0.9f, 0.8f, 0.1f, 1.0f};
  eng::Sky::SetColor("_Color1", c);
  eng::Sky::SetColor("_Color2", c);
  renderer_->Resize(kW / 2, kH);
  eng::Screen::SetResolution(kW / 2, kH, false);
  EXPECT_EQ(renderer_->Width(), kW / 2);
  renderer_->DrawScene(*scene_);
  const glm::ivec2 drawable = window_->DrawableSize();
  ASSERT_EQ(drawable, glm::ivec2(kW, kH));
  const eng::PixelRect v = window_->Viewport();
  EXPECT_EQ(v, (eng::PixelRect{kW / 4, 0, kW / 2, kH}));
  renderer_->Present(drawable, {v.x, v.y, v.width, v.height});
  std::vector<uint8_t> px(kW * kH * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  window_->SwapBuffers();
  EXPECT_EQ(Diff(At(px, 2, kH / 2), {0, 0, 0}), 0);
  EXPECT_EQ(Diff(At(px, kW - 3, kH / 2), {0, 0, 0}), 0);
  EXPECT_LE(Diff(At(px, kW / 2, kH / 2), ToRgb(c)), 1);

  // A pointer in the middle of the window is the middle of the target.
  const glm::vec2 mid = window_->WindowToRender({kW / 2.0f, kH / 2.0f});
  EXPECT_NEAR(mid.x, kW / 4.0f, 0.5f);
  EXPECT_NEAR(mid.y, kH / 2.0f, 0.5f);
}

TEST_F(RenderGl, FillingTheWindowDrawsStraightIntoItAndScreenshotsStillWork) {
  // The off-screen surface has a depth buffer, so while frames fill it one to one they skip
  // the target and its copy. The picture stays the one the target gets (the window's rows run
  // the other way in memory, so a few edge pixels may round otherwise).
  BuildTestScene();
  const glm::ivec2 drawable = window_->DrawableSize();
  ASSERT_EQ(drawable, glm::ivec2(kW, kH));
  const std::vector<uint8_t> before = Draw();
  renderer_->Present(drawable, {0, 0, kW, kH});
  window_->SwapBuffers();

  // A new sky, so that a frame read from a stale place shows.
  eng::Sky::SetColor("_Color2", {0.1f, 0.9f, 0.3f, 1.0f});
  const std::vector<uint8_t> direct = Draw();
  EXPECT_GT(Diff(At(direct, kW / 2, 2), At(before, kW / 2, 2)), 40);
  renderer_->Present(drawable, {0, 0, kW, kH});
  std::vector<uint8_t> window(kW * kH * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
  window_->SwapBuffers();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* w = &window[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4];
      ASSERT_EQ(Diff(At(direct, x, y), {w[0], w[1], w[2]}), 0) << "the frame is not in the window at " << x << ", " << y;
    }

  // A screenshot after the swap still reads the frame.
  const std::string shot = std::string(SPINDREL_RENDER_OUTPUT_DIR) + "/direct.actual.png";
  ASSERT_TRUE(renderer_->Screenshot(shot));
  int fw = 0, fh = 0, comp = 0;
  stbi_uc* file = stbi_load(shot.c_str(), &fw, &fh, &comp, 4);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(file, file + kW * kH * 4), direct);
  stbi_image_free(file);

  // Letterboxed (the next frame goes through the target): the same picture as drawn straight.
  renderer_->Present(drawable, {kW / 4, 0, kW / 2, kH});
  const std::vector<uint8_t> viaTarget = Draw();
  int far = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) far += Diff(At(direct, x, y), At(viaTarget, x, y)) > 24;
  EXPECT_LT(far, kW * kH / 500) << "drawing straight into the window changed the picture";
  renderer_->Present(drawable, {kW / 4, 0, kW / 2, kH});
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
  window_->SwapBuffers();
  EXPECT_EQ(Diff({window[kH / 2 * kW * 4], window[kH / 2 * kW * 4 + 1], window[kH / 2 * kW * 4 + 2]}, {0, 0, 0}), 0)
      << "no bar left of the letterboxed picture";
}

// --- The window's events ---

void PushMouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}
void PushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  SDL_PushEvent(&e);
}
void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
}
void PushWindow(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

TEST_F(RenderGl, MouseAndTouchDriveOnePointerInTargetPixels) {
  eng::Input::Reset();
  Pump();  // drain whatever the window queued itself
  // Window points have a top-left origin; the game reads bottom-left target pixels.
  PushMouse(SDL_MOUSEBUTTONDOWN, 45, 80);
  Pump();
  EXPECT_TRUE(eng::Input::PointerDown());
  EXPECT_TRUE(eng::Input::PointerHeld());
  EXPECT_EQ(eng::Input::PointerPosition(), glm::vec2(45.0f, kH - 80.0f));

  // While the mouse owns the pointer a finger changes nothing, and mouse events that SDL made
  // up from touches never count.
  PushFinger(SDL_FINGERDOWN, 7, 0.9f, 0.9f);
  PushMouse(SDL_MOUSEMOTION, 10, 10, SDL_TOUCH_MOUSEID);
  PushMouse(SDL_MOUSEMOTION, 60, 100);
  Pump();
  EXPECT_FALSE(eng::Input::PointerDown()) << "a new frame clears the edge";
  EXPECT_EQ(eng::Input::PointerPosition(), glm::vec2(60.0f, kH - 100.0f));
  PushFinger(SDL_FINGERUP, 7, 0.9f, 0.9f);
  PushMouse(SDL_MOUSEBUTTONUP, 60, 100);
  Pump();
  EXPECT_TRUE(eng::Input::PointerUp());
  EXPECT_FALSE(eng::Input::PointerHeld());

  // A touch: one down and one up, however SDL would have echoed it as a mouse.
  PushFinger(SDL_FINGERDOWN, 3, 0.5f, 0.25f);
  PushMouse(SDL_MOUSEBUTTONDOWN, 90, 80, SDL_TOUCH_MOUSEID);
  Pump();
  EXPECT_TRUE(eng::Input::PointerDown());
  EXPECT_EQ(eng::Input::PointerPosition(), glm::vec2(kW * 0.5f, kH * 0.75f));
  PushFinger(SDL_FINGERDOWN, 4, 0.1f, 0.1f);  // a second finger is not the pointer
  PushFinger(SDL_FINGERUP, 4, 0.1f, 0.1f);
  Pump();
  EXPECT_TRUE(eng::Input::PointerHeld());
  EXPECT_FALSE(eng::Input::PointerUp());
  PushFinger(SDL_FINGERUP, 3, 0.5f, 0.25f);
  PushMouse(SDL_MOUSEBUTTONUP, 90, 80, SDL_TOUCH_MOUSEID);
  Pump();
  EXPECT_TRUE(eng::Input::PointerUp());
  EXPECT_FALSE(eng::Input::PointerHeld());
  eng::Input::Reset();
}

TEST_F(RenderGl, BackKeysFocusAndQuit) {
  Pump();
  for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    PushKey(key);
    Pump();
    EXPECT_TRUE(eng::Input::BackKeyDown()) << SDL_GetKeyName(key);
    Pump();
    EXPECT_FALSE(eng::Input::BackKeyDown());
  }

  std::vector<bool> calls;
  window_->SetPauseCallback([&](bool paused) { calls.push_back(paused); });
  PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  Pump();
  ASSERT_TRUE(eng::Input::PointerHeld());
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  Pump();
  EXPECT_TRUE(window_->Paused());
  EXPECT_FALSE(eng::Input::PointerHeld()) << "nothing stays held while the player is away";
  PushWindow(SDL_WINDOWEVENT_MINIMIZED);
  PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  EXPECT_TRUE(window_->Paused()) << "still minimised";
  PushWindow(SDL_WINDOWEVENT_RESTORED);
  Pump();
  EXPECT_FALSE(window_->Paused());
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  window_->SetPauseCallback(nullptr);
  PushMouse(SDL_MOUSEBUTTONUP, 10, 10);  // the release of the pointer the pause dropped
  Pump();
  EXPECT_FALSE(eng::Input::PointerUp());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  Pump();
  EXPECT_TRUE(eng::Application::QuitRequested());
  eng::Application::ClearQuit();
}

TEST_F(RenderGl, OffscreenLinksAreOnlyRecorded) {
  eng::Platform::OpenLink("market://details?id=com.example.spindrel");
  EXPECT_EQ(eng::Application::LastLink(), "market://details?id=com.example.spindrel");
}

// SDL's start gets an empty compose table and no bus of its own launched; what the game starts
// later (a browser for a link) gets the environment as the player left it, their own values kept,
// and so does the hook after which other threads may read it.
TEST(Platform, OpeningTheWindowLeavesTheEnvironmentAsItWas) {
  PinMesaDriver();
  const char* given = "/home/player/.XCompose";
  setenv("XCOMPOSEFILE", given, 1);
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string savedBus = bus ? bus : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  eng::WindowOptions o;
  o.offscreen = true;
  o.width = 90;
  o.height = 160;
  // Threads may start from here on (the font lookup does): the environment must be settled.
  int calls = 0;
  std::string composeThen = "(unset)", busThen = "(unset)";
  o.videoStarted = [&] {
    ++calls;
    if (const char* v = std::getenv("XCOMPOSEFILE")) composeThen = v;
    if (const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS")) busThen = v;
  };
  auto window = eng::Window::Create(o);
  if (!window) GTEST_SKIP() << "no off-screen window here";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(composeThen, given);
  EXPECT_EQ(busThen, "(unset)");
  EXPECT_STREQ(std::getenv("XCOMPOSEFILE"), given);
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  window.reset();
  unsetenv("XCOMPOSEFILE");
  if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
}

TEST(Platform, PreferredLanguageFollowsTheLocale) {
  struct Case {
    const char* lang;
    const char* expect;
  };
  const char* keep = std::getenv("LANG");
  const std::string saved = keep ? keep : "";
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  for (const Case& c : {Case{"ko_KR.UTF-8", "ko"}, Case{"en_GB.UTF-8", "en"}, Case{"C", ""}}) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(eng::Platform::PreferredLanguage(), c.expect) << "LANG=" << c.lang;
  }
  if (keep) setenv("LANG", saved.c_str(), 1);
  else unsetenv("LANG");
}

}  // namespace
