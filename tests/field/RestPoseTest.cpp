// An adversarial player over thousands of whole runs of the play scene, at levels 0 to 80: it
// taps at random, in bursts and timed to the fences' throws, and ends each run at a random
// moment of the continue offer (the back key, the skip control, the countdown, or a continue
// for coins and a second crash), sometimes in the very frame after a fence throw. After every
// run the ball must rest at its start pose, still and at its own size, before the menu shows,
// and stay there on the menu; no run may leave the road, and every run must end.
//
// FIELD_TAPPER_RUNS sets the number of runs (2000, or 400 in sanitizer builds, by default).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "field/BallControl.h"
#include "base/GameMnger.h"
#include "tests/field/PlayHarness.h"

namespace fieldtest {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultRuns = 400;
#else
constexpr int kDefaultRuns = 2000;
#endif

int Runs() {
  const char* v = std::getenv("FIELD_TAPPER_RUNS");
  return v && *v ? std::max(1, std::atoi(v)) : kDefaultRuns;
}

bool Shown(const eng::ObjectRef& o) { return o.Get() && o.Get()->ActiveInHierarchy(); }

const glm::vec3 kStart{0.0f, BallControl::kStartY, BallControl::kStartZ};

enum class TapStyle { Random, Bursty, FenceTimed };
// How the offer or the game-over panel ends; a coin continue leads to another crash.
enum class Ending { Countdown, Back, Skip, FenceBack, CoinContinue };
constexpr const char* kStyleName[] = {"random", "bursty", "fence-timed"};
constexpr const char* kEndingName[] = {"countdown", "back", "skip", "back after a fence throw", "coin continue"};

// Taps during Gameplay, one decision a frame.
class Tapper {
 public:
  Tapper(std::mt19937& rng, TapStyle style) : rng_(rng), style_(style) {
    perFrame_ = Uniform(1.0 / 90.0, 1.0 / 8.0);
    gap_ = Int(0, 60);
  }
  bool Tap(bool fenceThrowNow) {
    switch (style_) {
      case TapStyle::Random: return Uniform(0.0, 1.0) < perFrame_;
      case TapStyle::Bursty:
        if (burst_ > 0) {
          --burst_;
          return true;
        }
        if (--gap_ > 0) return false;
        burst_ = Int(1, 5);  // this frame and up to four more in a row
        gap_ = Int(10, 120);
        return true;
      case TapStyle::FenceTimed:
        if (fenceThrowNow) fenceTap_ = Int(0, 9);  // frames after the throw: in the lock and just past it
        if (fenceTap_ >= 0 && fenceTap_-- == 0) return true;
        return Uniform(0.0, 1.0) < 1.0 / 120.0;
    }
    return false;
  }

 private:
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
  std::mt19937& rng_;
  TapStyle style_;
  double perFrame_ = 0.0;
  int burst_ = 0;
  int gap_ = 0;
  int fenceTap_ = -1;
};

struct Tally {
  int runs = 0;
  int byStyle[3] = {};
  int byEnding[4] = {};  // the last ending of each run
  int continued = 0;
  int endedInHop = 0;    // runs ended while the ball was up in a hop
  int endedInShake = 0;  // runs ended during the crash's scale shake
  long frames = 0;
  int longestRunMetres = 0;
  double widestX = 0.0;
  int notAtRest = 0, offRoad = 0, offSurface = 0;  // runs with each fault
  std::vector<std::string> faults;
  void Fault(std::string s) {
    if (faults.size() < 20) faults.push_back(std::move(s));
    else if (faults.size() == 20) faults.push_back("(more)");
  }
};

class AdversarialTapper : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(PlayHarness::Boot(error)) << error;
  }
  PlayHarness h_;
};

// What is wrong with the ball's rest, or an empty text.
std::string RestFault(PlayHarness& h) {
  eng::Object& ball = h.Ball().GetObject();
  const auto* body = ball.GetComponent<eng::Rigidbody>();
  const auto* col = ball.GetComponent<eng::Collider>();
  std::string why;
  const glm::vec3 p = ball.Position();
  if (glm::length(p - kStart) > 1e-4f) why += fmt::format(" at ({:.3f}, {:.3f}, {:.3f})", p.x, p.y, p.z);
  const glm::vec3 s = ball.LocalScale();
  if (glm::length(s - glm::vec3(1.0f)) > 1e-5f) why += fmt::format(" scaled ({:.3f}, {:.3f}, {:.3f})", s.x, s.y, s.z);
  if (body && glm::length(body->Velocity()) > 1e-5f) why += " moving";
  if (body && body->UseGravity()) why += " falling";
  if (col && col->IsTrigger()) why += " shielded";
  if (eng::Tweens::Count(&ball) != 0) why += fmt::format(" with {} tween(s)", eng::Tweens::Count(&ball));
  if (h.Ball().B_Leftmove) why += " B_Leftmove set";
  return why;
}

TEST_F(AdversarialTapper, BallRestsAtItsStartPoseAfterEveryRunAndNoRunLeavesTheRoad) {
  h_.Launch();
  h_.SetCommits(false);  // nothing here reads the file
  GameMnger& gm = h_.Gm();
  const float edge = h_.RoadEdge();
  std::mt19937 rng(20260104);
  auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  const int runs = Runs();
  Tally t;
  constexpr int kMenuFrames = 30;          // the ball is watched this long on the menu at least
  constexpr int kMenuLimit = 60 * 60;      // a count-up with level-ups ends well within a minute
  constexpr double kRunLimit = 600.0;      // game seconds: no run of this tapper lasts that long
  constexpr int kOfferLimit = 60 * 30;     // frames: an offer or a game-over panel left open

  for (int run = 0; run < runs; ++run) {
    // The menu: the ball rests there until the count-up lets the player start again.
    for (int f = 0; f < kMenuLimit; ++f) {
      if (const std::string why = RestFault(h_); !why.empty()) {
        t.Fault(fmt::format("run {}: on the menu, frame {}, the ball is{}", run, f, why));
        ++t.notAtRest;
        break;
      }
      if (f >= kMenuFrames && gm.GS == GameState::Main && !Shown(gm.OBJ_TouchLockImg)) break;
      h_.Frame();
      ++t.frames;
    }
    if (gm.GS != GameState::Main) {
      t.Fault(fmt::format("run {}: the menu did not come back ({})", run, static_cast<int>(gm.GS)));
      break;
    }

    const int level = pick(0, 80);
    const auto style = static_cast<TapStyle>(pick(0, 2));
    gm.Num_UserLevel = level;
    gm.Num_Coins = pick(0, 1) ? 20 : 0;
    ++t.byStyle[static_cast<int>(style)];
    Tapper tapper(rng, style);
    const std::string what = fmt::format("run {} (level {}, {} taps)", run, level, kStyleName[static_cast<int>(style)]);
    gm.GameStart();

    const double started = eng::Time::GameTime();
    bool ended = false;
    bool lockWas = gm.OK_TouchLock;
    int crashes = 0;
    bool escaped = false, sunk = false;
    // After each frame: the ball is on the road, between the fences, and on its surface (it
    // rises only in a hop and leaves the surface only when a crash in mid-air lets it fall).
    auto watch = [&](const char* when) {
      eng::Object& ball = h_.Ball().GetObject();
      const glm::vec3 p = ball.Position();
      t.widestX = std::max(t.widestX, static_cast<double>(std::abs(p.x)));
      if (std::abs(p.x) >= edge && !escaped) {
        t.Fault(fmt::format("{}: the ball left the road (x {:.3f}) {}", what, p.x, when));
        escaped = true;
        ++t.offRoad;
      }
      const bool falling = ball.GetComponent<eng::Rigidbody>()->UseGravity();
      if (!falling && !sunk && (p.y < kStart.y - 1e-3f || std::abs(p.z - kStart.z) > 1e-3f)) {
        t.Fault(fmt::format("{}: the ball is off the road's surface at ({:.3f}, {:.3f}, {:.3f}) {}", what, p.x, p.y,
                            p.z, when));
        sunk = true;
        ++t.offSurface;
      }
    };
    while (!ended) {
      // Gameplay: taps until a crash.
      while (gm.GS == GameState::Gameplay) {
        if (eng::Time::GameTime() - started > kRunLimit) break;
        const bool thrown = gm.OK_TouchLock && !lockWas;
        lockWas = gm.OK_TouchLock;
        h_.Frame(tapper.Tap(thrown));
        ++t.frames;
        watch("in play");
      }
      if (gm.GS == GameState::Gameplay) {
        t.Fault(fmt::format("{}: still running after {} s of game time", what, kRunLimit));
        return;  // the game cannot be brought back to the menu from here
      }
      ++crashes;
      t.longestRunMetres = std::max(t.longestRunMetres, gm.Num_Score);

      // The offer (first crash) or the game-over panel (crash of a continued run).
      Ending ending = static_cast<Ending>(pick(0, 4));
      if (gm.GS == GameState::Gameover && ending == Ending::Countdown) ending = Ending::Back;  // no countdown
      if (ending == Ending::CoinContinue && (gm.GS != GameState::Continue || gm.Num_Coins < 20)) ending = Ending::Skip;
      const int at = ending == Ending::Skip ? pick(0, 260) : pick(0, 250);
      int frame = 0;
      bool backNext = false;
      bool hopping = false, shaking = false;  // as the frame that ends the run begins
      for (; gm.GS == GameState::Continue || gm.GS == GameState::Gameover; ++frame) {
        if (frame > kOfferLimit) break;
        const eng::Object& ball = h_.Ball().GetObject();
        hopping = ball.Position().y > kStart.y + 0.01f;
        shaking = glm::length(ball.LocalScale() - glm::vec3(1.0f)) > 1e-3f;
        if (ending == Ending::CoinContinue && frame == at) {
          gm.Continue_Coin();
          ++t.continued;
          break;
        }
        if (ending == Ending::Skip && frame >= at && Shown(gm.OBJ_SkipBtn)) {
          if (!h_.Click(*gm.OBJ_SkipBtn.Get())) t.Fault(fmt::format("{}: the skip control is not on screen", what));
          t.frames += 2;
          frame += 2;
          break;
        }
        const bool thrown = gm.OK_TouchLock && !lockWas;
        lockWas = gm.OK_TouchLock;
        bool back = ending == Ending::Back && frame == at;
        // A fence throw's force waits for the next physics step, which at the slow time scale
        // comes only every few frames: the back key right after the throw meets it pending.
        if (ending == Ending::FenceBack) {
          back = backNext || frame == at / 8;  // after a throw, or early in the shake if none came
          backNext = thrown;
        }
        h_.Frame(pick(0, 9) == 0, back);
        ++t.frames;
        watch(crashes == 1 ? "after the crash" : "after the second crash");
      }
      if (gm.GS == GameState::Gameplay) continue;  // continued: on to the next crash
      if (gm.GS != GameState::Main) {
        t.Fault(fmt::format("{}: the run did not end ({} frames after crash {})", what, frame, crashes));
        return;
      }
      ++t.byEnding[static_cast<int>(ending)];
      t.endedInHop += hopping;
      t.endedInShake += shaking;
      ended = true;
      // Replay has run: the menu shows from this frame's draw on.
      if (const std::string why = RestFault(h_); !why.empty() && ++t.notAtRest)
        t.Fault(fmt::format("{}, ended by {} {} frames after crash {}: the ball is{} as the menu shows", what,
                            kEndingName[static_cast<int>(ending)], frame, crashes, why));
    }
    ++t.runs;
  }

  std::printf("%d runs (%d random, %d bursty, %d fence-timed), %ld frames; ended by the countdown %d, back %d, "
              "skip %d, back after a fence throw %d; %d continued for coins; %d ended in a hop, %d in the scale "
              "shake; longest run %d m; widest |x| %.3f (road edge %.3f)\n",
              t.runs, t.byStyle[0], t.byStyle[1], t.byStyle[2], t.frames, t.byEnding[0], t.byEnding[1],
              t.byEnding[2], t.byEnding[3], t.continued, t.endedInHop, t.endedInShake, t.longestRunMetres, t.widestX,
              edge);
  std::printf("runs whose ball was not at rest on the menu: %d; that left the road: %d; that left its surface: %d\n",
              t.notAtRest, t.offRoad, t.offSurface);
  EXPECT_EQ(t.runs, runs);
  for (const std::string& f : t.faults) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace fieldtest
