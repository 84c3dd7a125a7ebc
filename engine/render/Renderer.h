#pragma once
// The 3D renderer (OpenGL ES 3.0). It draws a scene into an off-screen target of the render
// resolution, lets the UI draw on the same target, and shows the target scaled into the
// window with bars where the aspects differ. When the window's framebuffer has a depth buffer
// of its own (the off-screen surface) and the last Present filled it one to one, frames are
// drawn straight into it instead, with no copy. One frame:
//
//   renderer.Resize(Screen::RenderWidth(), Screen::RenderHeight());  // no-op when unchanged
//   renderer.DrawScene(scene);     // what the passes will cover (into depth), opaque meshes,
//                                  // sky, transparent meshes, sprites, particles,
//                                  // then every pass added with AddPass (the UI), in order
//   renderer.Screenshot("x.png");  // optional: the frame as it is now, UI included
//   renderer.Present(drawable, viewport);  // target -> window's framebuffer; then swap
//
// SPINDREL_FRAME_TIMES=1 in the environment: each Present finishes the frame (glFinish) and
// logs its draw time (bench/draw_bench.sh reads those lines).
//
// Everything here needs the window's GL context current on the calling (main) thread.
// Headless runs create no Renderer; the components it draws are plain data without it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace eng {

class Scene;

/// What the last DrawScene drew.
struct FrameStats {
  int drawCalls = 0;
  int meshes = 0;
  int sprites = 0;
  int particles = 0;
};

class Renderer {
 public:
  /// Runs with the render target bound, its viewport set (0, 0, width, height), depth test
  /// and culling off, blending on (source alpha, one minus source alpha), no program bound.
  using Pass = std::function<void(int width, int height)>;
  /// Runs before the scene is drawn: adds quads (four clip-space corners each, in order around
  /// the quad) that the pass will cover with opaque pixels, so the scene under them is not
  /// shaded. It may lay the pass out ahead; it must not draw.
  using Occluders = std::function<void(int width, int height, std::vector<glm::vec2>& quads)>;

  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Compiles the shaders and makes a width x height render target. false (and a log line
  /// naming the failing step) when GL is not usable.
  bool Init(int width, int height);
  /// Frees every GL object it made; call before the context goes away (the destructor does).
  void Shutdown();
  bool Ready() const;
  /// New render resolution (the start-up caps it on tall screens); no-op when unchanged.
  void Resize(int width, int height);
  int Width() const;
  int Height() const;
  /// The share of the render resolution the 3D scene is drawn at (0.25..1; 1 by default); the
  /// passes (the UI) always draw at the full resolution.
  void SetSceneScale(float scale);
  float SceneScale() const;

  /// Draws the scene through its main camera (else its first live camera) into the target,
  /// then runs the passes. Without any camera the target is cleared to black.
  void DrawScene(Scene& scene);
  /// Adds a pass run at the end of every DrawScene (after the ones added before); returns its id.
  int AddPass(Pass pass, Occluders occluders = {});
  void RemovePass(int id);
  /// Binds the frame's framebuffer (the target, or the window's when drawn straight into it)
  /// with the state a Pass gets (for drawing outside DrawScene).
  void BindTarget();

  /// The last frame's pixels, RGBA8, top row first, alpha forced opaque; false without a
  /// target. Valid after Present and the swap too.
  bool ReadPixels(std::vector<uint8_t>& rgba) const;
  /// Writes the last frame to a PNG file (top row first); false and a log line on failure.
  bool Screenshot(const std::string& path) const;
  /// Draws the target into the window's default framebuffer (drawable pixels) inside the
  /// viewport (x, y, width, height; bottom-left origin), black bars around it; nothing to copy
  /// for a frame drawn straight into it. Swap after.
  void Present(glm::ivec2 drawableSize, glm::ivec4 viewport);

  const FrameStats& Stats() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
