// What presenting alone costs in a real window: an SDL window of the game's size with the
// game's GL ES 3.0 context (double-buffered, 24-bit depth), cleared and swapped as fast as it
// goes, nothing else drawn. Under Xvfb on Mesa's software GL this is the ceiling the X server
// and the driver's present put on any frame rate; bench/window_bench.sh runs it beside the game.
//
//   present_probe [SECONDS] [WIDTH] [HEIGHT]   defaults: 3 720 1280
// Prints one line: frames per second, then per frame: wall ms, CPU ms (all threads), ms of the
// clear (finished), ms in SDL_GL_SwapWindow.
#include <SDL.h>
#include <GLES3/gl3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}
}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const int width = argc > 2 ? std::atoi(argv[2]) : 720;
  const int height = argc > 3 ? std::atoi(argv[3]) : 1280;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "present_probe: SDL video does not start: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("present probe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "present_probe: no window or GL ES 3.0 context: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  const Uint64 hz = SDL_GetPerformanceFrequency();
  // A few frames first: the first clear and swap set up the driver's buffers.
  for (int i = 0; i < 10; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
  }
  const Uint64 t0 = SDL_GetPerformanceCounter();
  const double c0 = CpuSeconds();
  Uint64 inSwap = 0, inClear = 0;
  long frames = 0;
  while (SDL_GetPerformanceCounter() - t0 < static_cast<Uint64>(seconds * static_cast<double>(hz))) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glClearColor(static_cast<float>(frames % 256) / 255.0f, 0.5f, 0.25f, 1.0f);
    const Uint64 c = SDL_GetPerformanceCounter();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();  // the clear itself, so that the swap's own time shows apart
    const Uint64 s = SDL_GetPerformanceCounter();
    SDL_GL_SwapWindow(window);
    inClear += s - c;
    inSwap += SDL_GetPerformanceCounter() - s;
    ++frames;
  }
  const double wall = static_cast<double>(SDL_GetPerformanceCounter() - t0) / static_cast<double>(hz);
  const double cpu = CpuSeconds() - c0;
  const double n = static_cast<double>(frames), ms = 1e3 / static_cast<double>(hz);
  std::printf("%.1f %.3f %.3f %.3f %.3f\n", n / wall, wall * 1e3 / n, cpu * 1e3 / n, static_cast<double>(inClear) * ms / n,
              static_cast<double>(inSwap) * ms / n);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
