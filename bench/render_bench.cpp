// Frame time of a play-like scene at 720 x 1280, off-screen on Mesa's software rasteriser with
// two rasteriser threads (a phone-sized budget on a shared machine): the turning road cylinder
// with its kerbs, a ball, forty obstacle boxes, twenty coin sprites, two looping particle
// effects and the gradient sky. Each frame is drawn, presented and finished (glFinish), so the
// time includes the rasteriser's work. Prints the first frame, then the median and the worst
// of 600 frames.
//
//   render_bench [frames]          LP_NUM_THREADS (default 2) picks the rasteriser threads
#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "engine/core/Asset.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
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

// The checker stands in when no asset root is set or the load fails, and the load error is
// dropped, so the scene gets its textures even where the generated assets are absent.
std::shared_ptr<eng::Texture> LoadOrChecker(const std::string& path) {
  std::string error;
  if (!eng::Assets::Root().empty())
    if (auto t = eng::Assets::Load<eng::Texture>(path, error)) return t;
  const int n = 128;
  std::vector<uint8_t> px(n * n * 4, 255);
  // The squares are 16 pixels wide, 8 by 8 over the image. Pixel 16 is in column 16, row 0, so 1 +
  // 0 is odd and it is tinted. Only the first two of its four bytes drop to 120; the rest keep
  // 255.
  for (int i = 0; i < n * n; ++i)
    if (((i % n) / 16 + (i / n) / 16) % 2) px[i * 4] = px[i * 4 + 1] = 120;
  return eng::Texture::FromPixels(n, n, std::move(px), path);
}

std::shared_ptr<eng::Material> Mat(glm::vec4 color, std::shared_ptr<eng::Texture> tex = nullptr, bool lit = true) {
  auto m = std::make_shared<eng::Material>();
  m->color = color;
  m->texture = std::move(tex);
  m->lit = lit;
  return m;
}

// The position and scale are local, which for a null parent means world space. The returned
// renderer lets the caller set what only some shapes need, such as segments and innerRadius.
eng::MeshRenderer* Mesh(eng::Scene& s, const char* name, eng::MeshShape shape, eng::Object* parent, glm::vec3 pos,
                        glm::vec3 scale, std::shared_ptr<eng::Material> m) {
  eng::Object* o = s.CreateObject(name, parent);
  o->SetLocalPosition(pos);
  o->SetLocalScale(scale);
  auto* r = o->AddComponent<eng::MeshRenderer>();
  r->mesh = shape;
  r->SetMaterial(std::move(m));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is no number becomes 0 and is raised to 1, so the divisions by the frame count and
  // the look-ups in the sorted times below have at least one entry.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
  // The last argument 0 keeps a value the caller has already set. This comes before the window is
  // created because Mesa reads the variable when its rasteriser starts; it also means the getenv
  // in the report finds a value.
  setenv("LP_NUM_THREADS", "2", 0);
  const int w = 720, h = 1280;

  eng::RegisterRenderComponents();
#ifdef SPINDREL_GENERATED_ASSETS
  if (std::filesystem::exists(SPINDREL_GENERATED_ASSETS)) eng::Assets::SetRoot(SPINDREL_GENERATED_ASSETS);
#endif
  eng::WindowOptions wo;
  wo.offscreen = true;
  wo.width = w;
  wo.height = h;
  auto window = eng::Window::Create(wo);
  if (!window) {
    std::fprintf(stderr, "render_bench: no off-screen GL ES context\n");
    return 1;
  }
  // Declared after the window, so it is destroyed before it; the scene, declared later still, goes
  // first.
  eng::Renderer renderer;
  if (!renderer.Init(w, h)) return 1;

  eng::Scene scene("bench");
  eng::Scene::SetCurrent(&scene);
  eng::Object* camObj = scene.CreateObject("Main Camera");
  camObj->SetPosition({0.0f, 2.2f, -10.5f});
  camObj->SetEulerAngles({12.0f, 0.0f, 0.0f});
  camObj->AddComponent<eng::Camera>()->fieldOfView = 60.0f;
  eng::Object* sun = scene.CreateObject("Sun");
  sun->SetEulerAngles({50.0f, 30.0f, 0.0f});
  sun->AddComponent<eng::Light>();
  eng::Sky::SetColor("_Color1", {49 / 255.0f, 51 / 255.0f, 60 / 255.0f, 0.0f});

  // The road: a cylinder of radius 30 turning about X, kerbs at both edges.
  auto road = Mat({0.55f, 0.75f, 1.0f, 1.0f}, LoadOrChecker("textures/road.png"));
  road->tiling = {1.0f, 24.0f};
  eng::MeshRenderer* cyl = Mesh(scene, "Cylinder", eng::MeshShape::Cylinder, nullptr, {0.0f, -30.4f, 0.0f},
                                {7.0f, 60.0f, 60.0f}, road);
  cyl->segments = 128;
  auto kerb = Mat({1, 1, 1, 1}, LoadOrChecker("textures/kerb.png"));
  kerb->tiling = {1.0f, 48.0f};
  for (float x : {-3.6f, 3.6f}) {
    // The kerbs reach a radius of 30.3, so they stand 0.3 above the road. They have no parent and
    // therefore do not rock with the cylinder.
    eng::MeshRenderer* k = Mesh(scene, "Kerb", eng::MeshShape::Tube, nullptr, {x, -30.4f, 0.0f}, {0.3f, 60.6f, 60.6f}, kerb);
    k->segments = 128;
    k->innerRadius = 0.97f;
  }
  auto ball = Mat({1.0f, 0.5f, 0.2f, 1.0f}, LoadOrChecker("textures/ball.png"));
  ball->SetFloat("_Specular", 0.5f);
  Mesh(scene, "Ball", eng::MeshShape::Sphere, nullptr, {0.0f, -0.182f, -6.52f}, glm::vec3(0.45f), ball);

  // Obstacles ride on the cylinder as its children, spread over the part in view.
  auto boxMat = Mat({0.95f, 0.3f, 0.35f, 1.0f});
  eng::Object* cylObj = &cyl->GetObject();
  for (int i = 0; i < 40; ++i) {
    // The angle runs from -0.35 to 0.3325 radians, 0 being the top of the cylinder.
    const float a = -0.35f + 0.7f * static_cast<float>(i) / 40.0f;
    // Six lanes one unit apart, from -2.5 to 2.5: box 8 gives 56 % 6 = 2, so x = -0.5.
    const float x = -2.5f + static_cast<float>((i * 7) % 6);
    eng::Object* b = scene.CreateObject("Box", cylObj);
    // A world position on a circle of radius 30.35 about the cylinder's axis. Half a box is 0.3,
    // so at the top its underside clears the road surface (radius 30) by 0.05.
    b->SetPosition({x, -30.4f + 30.35f * std::cos(a), 30.35f * std::sin(a)});
    // The parent's scale is divided out to leave a box of 0.6 in the world; a plain 0.6 would be
    // stretched to 4.2 by 36 by 36.
    b->SetLocalScale(glm::vec3(0.6f) / glm::vec3(7.0f, 60.0f, 60.0f));
    auto* r = b->AddComponent<eng::MeshRenderer>();
    r->SetMaterial(boxMat);
  }
  auto coinTex = LoadOrChecker("textures/coin.png");
  for (int i = 0; i < 20; ++i) {
    eng::Object* c = scene.CreateObject("Coin");
    // Five coins across and four rows deep. The integer division picks the row: coin 7 has x = 0
    // and z = -4 + 1.5 = -2.5.
    c->SetPosition({-2.0f + (i % 5), 0.4f, -4.0f + 1.5f * static_cast<float>(i / 5)});
    auto* s = c->AddComponent<eng::SpriteRenderer>();
    s->texture.ptr = coinTex;
    s->size = {0.5f, 0.5f};
  }
  for (int i = 0; i < 2; ++i) {
    eng::Object* fx = scene.CreateObject("Fx");
    // Kept inactive until its fields are filled in, so the effect becomes active with these
    // settings and not its defaults.
    fx->SetActive(false);
    fx->SetPosition({i ? 1.5f : -1.5f, 0.5f, -5.0f});
    auto* e = fx->AddComponent<eng::ParticleEffect>();
    e->count = 50;
    e->bursts = 4;
    e->interval = 0.1f;
    e->loop = true;
    e->gravity = {0.0f, -4.0f, 0.0f};
    e->startColor = {1.0f, 0.9f, 0.3f, 1.0f};
    fx->SetActive(true);
  }

  using Clock = std::chrono::steady_clock;
  // Draws frame i and returns its wall time in milliseconds. The road's pose follows from i alone,
  // not from the time passed, so a slow machine draws the same poses as a fast one.
  auto frame = [&](int i) {
    const auto t0 = Clock::now();
    // Rock the road back and forth so the obstacles stay in view.
    cylObj->SetLocalEulerAngles({8.0f * std::sin(static_cast<float>(i) * 0.05f), 0.0f, 0.0f});
    cyl->MaterialInstance()->offset.y = static_cast<float>(i) * 0.002f;
    // The engine's frame function does not run here, so the effects are advanced by hand, in fixed
    // steps.
    for (auto* e : scene.FindAll<eng::ParticleEffect>()) e->Step(1.0f / 60.0f);
    renderer.DrawScene(scene);
    const eng::PixelRect v = window->Viewport();
    renderer.Present(window->DrawableSize(), {v.x, v.y, v.width, v.height});
    glFinish();
    window->SwapBuffers();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };

  // Processor time summed over the threads of the process, so with several rasteriser threads it
  // can exceed the wall time.
  auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  };
  // Frame 0 runs before the CPU clock is read and stays out of the list, so its one-time costs do
  // not colour the other figures.
  const double first = frame(0);
  const double cpu0 = cpuMs();
  std::vector<double> ms;
  ms.reserve(frames);
  for (int i = 1; i <= frames; ++i) ms.push_back(frame(i));
  const double cpuPerFrame = (cpuMs() - cpu0) / frames;
  // Sorted as a copy, because the search for the worst frame needs the original order.
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double m : ms) sum += m;
  // Taken after the timed loop and the CPU reading, so writing the picture adds to neither.
  if (const char* shot = std::getenv("RENDER_BENCH_SCREENSHOT")) renderer.Screenshot(shot);
  const eng::FrameStats& st = renderer.Stats();
  std::printf("render_bench %dx%d, LP_NUM_THREADS=%s, %d frames (%d draw calls, %d meshes, %d sprites, %d particles)\n",
              w, h, std::getenv("LP_NUM_THREADS"), frames, st.drawCalls, st.meshes, st.sprites, st.particles);
  std::printf("  first frame   %7.2f ms (shader compilation, uploads)\n", first);
  std::printf("  median        %7.2f ms\n", sorted[sorted.size() / 2]);
  // With 600 frames this is entry 570; a single frame gives entry 0.
  std::printf("  95th pct      %7.2f ms\n", sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)]);
  // The list starts with frame 1, hence the added one: index 0 is reported as frame 1.
  const size_t worstAt = static_cast<size_t>(std::max_element(ms.begin(), ms.end()) - ms.begin()) + 1;
  std::printf("  worst         %7.2f ms (frame %zu)\n", sorted.back(), worstAt);
  std::printf("  mean          %7.2f ms\n", sum / static_cast<double>(ms.size()));
  std::printf("  CPU per frame %7.2f ms (all threads; steadier than wall time on a busy machine)\n", cpuPerFrame);
  // The scene is a local of main, so the current-scene pointer is cleared before it is destroyed.
  eng::Scene::SetCurrent(nullptr);
  return 0;
}
