// Ten minutes of play, headless, on the generated play scene: random taps, crashes, continues
// for coins or by the (stand-in) video, runs left to the countdown or ended by the skip control,
// a moment on the main menu, and the next run. Every third run the ball is shielded the whole
// time, as a player who does not crash would be, so the speed climbs to its ceiling and the
// cylinder carries what a long run carries.
//
// Reports microseconds per frame (the frame's phases only, headless: mean, median, 99th and worst), the largest number of
// live objects in the scene, the most boxes the cylinder carried at once, the runs played, and
// the heap allocations made inside frames: ours (operator new) and Bullet's (its aligned
// allocator), on average and in the worst frame. Goal: a frame allocates only when an object or
// a contact pair comes or goes, never for every object it merely carries.
// Run: build/<dir>/bench/play_bench [--benchmark_counters_tabular=true]
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>  // counts Bullet's allocations; the game never reaches under engine/physics

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/time/Time.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"
#include "tests/field/PlayHarness.h"

namespace {

// Counted only while a frame runs, so loading the scene does not drown the figure.
std::atomic<bool> gCounting{false};
std::atomic<long> gNews{0}, gBulletAllocs{0};

void* CountedBulletAlloc(size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gBulletAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void BulletFree(void* p) { std::free(p); }

}  // namespace

// g++ takes the replaced pair below for a mismatch of new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kFramesOfPlay = 10 * 60 * 60;  // ten minutes at 60 frames a second

void BM_TenMinutesOfPlay(benchmark::State& state) {
  std::string error;
  if (!fieldtest::PlayHarness::Boot(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  btAlignedAllocSetCustom(CountedBulletAlloc, BulletFree);
  for (auto _ : state) {
    fieldtest::PlayHarness h;
    h.Launch();
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    GameMnger& gm = h.Gm();
    eng::Object& ball = h.Ball().GetObject();
    eng::Object& cylinder = h.Cylinder();
    double frameMicros = 0.0;
    std::vector<double> frames;  // reserved up front: the bench allocates nothing inside frames
    frames.reserve(kFramesOfPlay);
    long news = 0, bulletAllocs = 0, worstFrameAllocs = 0;
    int maxObjects = 0, maxBoxes = 0, runs = 0, continues = 0;
    int menuFrames = 30, offerFrames = -1, runNumber = 0;
    for (int f = 0; f < kFramesOfPlay; ++f) {
      // The player, between frames.
      bool tap = false;
      switch (gm.GS) {
        case GameState::Main:
          if (--menuFrames <= 0) {
            ++runs;
            ++runNumber;
            gm.GameStart();
            if (auto* c = ball.GetComponent<eng::Collider>()) c->SetTrigger(runNumber % 3 == 0);
            menuFrames = 30 + static_cast<int>(u(rng) * 90);
          }
          break;
        case GameState::Gameplay:
          tap = u(rng) < 1.0 / 18.0;  // about three taps a second
          if (runNumber % 3 == 0 && gm.Num_Score >= 150) gm.ReplayCount();  // long enough
          break;
        case GameState::Continue:
          if (offerFrames < 0) offerFrames = static_cast<int>(u(rng) * 300);  // past 249 the countdown decides
          if (--offerFrames == 0) {
            const double choice = u(rng);
            if (choice < 0.35 && gm.Num_Coins >= 20) {
              gm.Continue_Coin();
              ++continues;
            } else if (choice < 0.6) {
              gm.Continue_Ad();
              gm.Continue();  // the video was watched to the end
              ++continues;
            } else {
              gm.Replay();  // the skip control
            }
          }
          break;
        case GameState::Gameover:
          gm.Replay();
          break;
        default:
          break;
      }
      if (gm.GS != GameState::Continue) offerFrames = -1;

      gNews = 0;
      gBulletAllocs = 0;
      gCounting = true;
      const auto t0 = std::chrono::steady_clock::now();
      h.Frame(tap);
      const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      frameMicros += micros;
      frames.push_back(micros);
      gCounting = false;
      news += gNews;
      bulletAllocs += gBulletAllocs;
      worstFrameAllocs = std::max(worstFrameAllocs, gNews + gBulletAllocs);
      maxObjects = std::max(maxObjects, eng::Scene::Current()->ObjectCount());
      maxBoxes = std::max(maxBoxes, cylinder.ChildCount() - 1);
    }
    state.counters["us_per_frame"] = frameMicros / kFramesOfPlay;
    std::sort(frames.begin(), frames.end());
    state.counters["median_us"] = frames[frames.size() / 2];
    state.counters["p99_us"] = frames[frames.size() * 99 / 100];
    state.counters["worst_us"] = frames.back();
    state.counters["max_live_objects"] = maxObjects;
    state.counters["max_boxes_on_cylinder"] = maxBoxes;
    state.counters["runs"] = runs;
    state.counters["continues"] = continues;
    state.counters["game_seconds"] = eng::Time::GameTime();
    state.counters["news_per_frame"] = static_cast<double>(news) / kFramesOfPlay;
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(bulletAllocs) / kFramesOfPlay;
    state.counters["worst_frame_allocs"] = static_cast<double>(worstFrameAllocs);
  }
}
BENCHMARK(BM_TenMinutesOfPlay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
