// A bot that plays whole runs of the play scene, from the start control to a few hundred metres,
// with the stages in the order the game deals them: level 0 takes them in template order and
// level 3 shuffled, and the run speeds up as it goes, so it meets every seam between groups that
// a player meets. It fails on any crash it cannot get round and on any play in which the ball
// leaves the road (its centre past a fence's inner face), whether or not the run then ends.
//
// The search is depth-first over tap frames. Looking ahead needs the game as it stands, many
// times over; the game has no way to save and restore itself, so the bot forks the process: a
// child plays on from the parent's frame, reports what happened through a pipe and exits. The
// parent's game is untouched, and a child of the same memory plays exactly what the parent
// would. At each crash ahead the bot tries taps in the frames before it, nearest first to about
// 0.3 s before, and takes the first one after which the next crashes can be got round as well
// (two deep); when none can, it goes back to the decision before, replaying the run from a
// fresh launch up to it.
//
// Each run the bot plays is kept as a replay and played back by replay_check, which must find
// the same metres and coins.
//
// FIELD_BOT_METRES (default 300, 100 in sanitizer builds) sets the distance; FIELD_BOT_SEEDS (default "1") the random
// seeds of the shuffled runs, e.g. FIELD_BOT_METRES=1000 FIELD_BOT_SEEDS="1 2 3 7" for a hand run.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Random.h"
#include "engine/time/Time.h"
#include "field/BallControl.h"
#include "field/ColliderFence.h"
#include "base/GameMnger.h"
#include "replay/Recorder.h"
#include "replay/ReplayStore.h"
#include "tests/field/PlayHarness.h"

namespace fieldtest {
namespace {

// Sanitizer builds play about five times slower: they go a shorter way unless told otherwise.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultMetres = 100;
#else
constexpr int kDefaultMetres = 300;
#endif

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::vector<unsigned> Seeds() {
  std::vector<unsigned> out;
  std::istringstream in(std::getenv("FIELD_BOT_SEEDS") ? std::getenv("FIELD_BOT_SEEDS") : "1");
  for (unsigned s; in >> s;) out.push_back(s);
  if (out.empty()) out.push_back(1);
  return out;
}

std::string List(const std::vector<int>& taps) {
  std::string s;
  for (int f : taps) s += fmt::format(" {}", f);
  return s;
}

// What a look ahead found.
enum class Seen : int {
  Clear,    // no crash as far as it looked, or the goal reached: a way on
  Blocked,  // every tap it tried crashed
  OffRoad,  // the ball left the road
  Lost,     // the child died without an answer
};

class Bot {
 public:
  struct Settings {
    int level = 0;
    unsigned seed = 1;
    int metres = 300;
    std::function<void(PlayHarness&)> afterLaunch;  // a change to the scene (the control)
  };
  struct Result {
    bool reached = false;
    bool offRoad = false;
    std::string why;
    int metres = 0;
    int taps = 0;
    double gameSeconds = 0.0;
    int frames = 0;
    long probes = 0;
    int backtracks = 0;
  };

  Bot(PlayHarness& h, Settings s) : h_(h), s_(std::move(s)) {}

  Result Run() {
    Result r;
    Restart({}, 0);
    struct Decision {
      int from;                 // the frame it was made at
      std::vector<int> before;  // the taps committed before it
      int crash;                // the crash it answers
      std::vector<int> candidates;
      size_t next = 0;
    };
    std::vector<Decision> stack;
    for (;;) {
      if (r.backtracks > kMaxBacktracks || probes_ > kMaxProbes) {
        r.why = fmt::format("gave up after {} backtracks and {} look aheads", r.backtracks, probes_);
        return Finish(r);
      }
      const Status now = StatusNow();
      if (now == Status::Goal) {
        r.reached = true;
        return Finish(r);
      }
      if (now != Status::Running) {  // cannot happen: every choice was looked at first
        r.offRoad = now == Status::OffRoad;
        r.why = fmt::format("the run itself {} at frame {}", r.offRoad ? "left the road" : "crashed", frame_);
        return Finish(r);
      }
      // Where does the run crash if nobody taps?
      const Ahead free = Forked([this] { return FreeRun(kHorizon); });
      if (free.seen != Seen::Clear) {
        r.offRoad = free.seen == Seen::OffRoad;
        r.why = r.offRoad ? "the ball left the road with no tap" : "a look ahead died";
        return Finish(r);
      }
      if (free.crash < 0) {  // the goal, or nothing ahead for a while
        RunTo(free.until);
        continue;
      }
      Decision d{frame_, taps_, free.crash, Candidates(free.crash)};
      for (;;) {
        bool chosen = false;
        for (; d.next < d.candidates.size() && !chosen; ) {
          const Ahead a = Look(d.candidates[d.next], kDepth - 1, d.crash);
          if (a.seen == Seen::OffRoad || a.seen == Seen::Lost) {
            r.offRoad = a.seen == Seen::OffRoad;
            r.why = r.offRoad ? "the ball left the road (the taps are printed above)" : "a look ahead died";
            return Finish(r);
          }
          if (a.seen == Seen::Clear) chosen = true;
          else ++d.next;
        }
        if (chosen) break;
        // A dead end: back to the decision before, on a fresh launch.
        if (stack.empty()) {
          r.why = fmt::format("no tap gets past the crash at frame {} (taps{})", d.crash, List(d.before));
          return Finish(r);
        }
        ++r.backtracks;
        d = std::move(stack.back());
        stack.pop_back();
        ++d.next;
        Restart(d.before, d.from);
      }
      const int t = d.candidates[d.next];
      stack.push_back(std::move(d));
      if (stack.size() > kKeptDecisions) stack.erase(stack.begin());
      RunTo(t);
      Tap();
    }
  }

 private:
  enum class Status { Running, Crashed, OffRoad, Goal };
  struct Ahead {
    Seen seen = Seen::Lost;
    int crash = -1;  // frame of the crash that ended a free run, -1 for none
    int until = 0;   // the frame a clear look reached
  };

  static constexpr int kDepth = 3;           // decisions looked at: this one and two more
  static constexpr int kHorizon = 600;       // frames a free run is watched for a crash
  static constexpr int kLookBack = 120;      // frames before a crash where a tap is tried
  static constexpr int kMaxBacktracks = 200;
  static constexpr long kMaxProbes = 400000;
  static constexpr size_t kKeptDecisions = 64;

  Result& Finish(Result& r) {
    GameMnger& gm = h_.Gm();
    r.metres = gm.Num_Score;
    r.taps = static_cast<int>(taps_.size());
    r.gameSeconds = eng::Time::GameTime() - startGameTime_;
    r.frames = frame_;
    r.probes = probes_;
    return r;
  }

  // A fresh launch, the run started, and the taps replayed up to frame `to`.
  void Restart(const std::vector<int>& taps, int to) {
    // No sign-in answers: they come from a worker thread, and a process must not fork while
    // another of its threads may hold a lock the child would need.
    std::string why;
    eng::outside::SetSetting("auth.mode", "never", why);
    h_.Launch();
    h_.SetCommits(false);  // children share the file: nobody writes it
    if (s_.afterLaunch) s_.afterLaunch(h_);
    GameMnger& gm = h_.Gm();
    gm.Num_BestScore = 1;  // no tap guide: the stages start at once
    gm.Num_UserLevel = s_.level;
    eng::Random::Seed(s_.seed);
    edge_ = h_.RoadEdge();
    startGameTime_ = eng::Time::GameTime();
    gm.GameStart();
    frame_ = 0;
    taps_.clear();
    for (int t : taps) {
      RunTo(t);
      Tap();
    }
    RunTo(to);
  }

  Status StatusNow() const {
    if (std::abs(h_.Ball().GetObject().Position().x) >= edge_) return Status::OffRoad;
    GameMnger& gm = h_.Gm();
    if (gm.GS != GameState::Gameplay) return Status::Crashed;
    if (gm.Num_Score >= s_.metres) return Status::Goal;
    return Status::Running;
  }

  void Frame(bool tap) {
    h_.Frame(tap);
    ++frame_;
  }
  void Tap() {
    taps_.push_back(frame_);
    Frame(true);
  }
  void RunTo(int frame) {
    while (frame_ < frame && StatusNow() == Status::Running) Frame(false);
  }

  // Runs on with no tap until something happens or `frames` have gone by.
  Ahead FreeRun(int frames) {
    const int until = frame_ + frames;
    for (;;) {
      switch (StatusNow()) {
        case Status::OffRoad: return {Seen::OffRoad, -1, frame_};
        case Status::Crashed: return {Seen::Clear, frame_, frame_};
        case Status::Goal: return {Seen::Clear, -1, frame_};
        case Status::Running: break;
      }
      if (frame_ >= until) return {Seen::Clear, -1, frame_};
      Frame(false);
    }
  }

  // Frames worth a tap for a crash at frame c: those before it that the game can take (a frame
  // of pointer up between two taps), nearest first to about 0.3 s of game time before it.
  std::vector<int> Candidates(int c) const {
    const int lo = std::max(frame_, (taps_.empty() ? 0 : taps_.back() + 2));
    std::vector<int> out;
    for (int f = c - 1; f >= std::max(lo, c - kLookBack); --f) out.push_back(f);
    const int aim = c - static_cast<int>(0.3 * 60.0 / std::max(0.1f, eng::Time::TimeScale()));
    std::stable_sort(out.begin(), out.end(), [aim](int a, int b) { return std::abs(a - aim) < std::abs(b - aim); });
    return out;
  }

  // In a child: a tap at frame `tap`, then can the run get past the crash at `mustPass` and
  // `depth` more crashes after it?
  Ahead Look(int tap, int depth, int mustPass) {
    return Forked([=, this]() -> Ahead {
      RunTo(tap);
      if (StatusNow() != Status::Running) return {Seen::Blocked};
      Tap();
      return Explore(depth, mustPass);
    });
  }

  // From the state as it stands; runs inside a child, whose game it may use up.
  Ahead Explore(int depth, int mustPass) {
    const Ahead free = depth == 0 ? FreeRun(kHorizon) : Forked([this] { return FreeRun(kHorizon); });
    if (free.seen == Seen::OffRoad) {
      std::fprintf(stderr, "the ball left the road after taps at frames%s\n", List(taps_).c_str());
      return free;
    }
    if (free.seen != Seen::Clear || free.crash < 0) return free;
    if (free.crash <= mustPass) return {Seen::Blocked};  // the tap did not get past that crash
    if (depth == 0) return {Seen::Clear};
    for (int t : Candidates(free.crash)) {
      const Ahead a = Look(t, depth - 1, free.crash);
      if (a.seen != Seen::Blocked) return a;
    }
    return {Seen::Blocked};
  }

  template <class Work>
  Ahead Forked(Work work) {
    ++probes_;
    int fds[2];
    if (pipe(fds) != 0) return {Seen::Lost};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      return {Seen::Lost};
    }
    if (pid == 0) {
      close(fds[0]);
      const Ahead a = work();
      const ssize_t n = write(fds[1], &a, sizeof a);
      std::fflush(stderr);
      _exit(n == static_cast<ssize_t>(sizeof a) ? 0 : 1);
    }
    close(fds[1]);
    Ahead a;
    const ssize_t n = read(fds[0], &a, sizeof a);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof a)) return {Seen::Lost};
    return a;
  }

  PlayHarness& h_;
  Settings s_;
  int frame_ = 0;
  std::vector<int> taps_;
  float edge_ = 0.0f;
  double startGameTime_ = 0.0;
  long probes_ = 0;
};

class WholeRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(PlayHarness::Boot(error)) << error;
  }

  Bot::Result Play(const char* name, Bot::Settings s) {
    const auto t0 = std::chrono::steady_clock::now();
    Bot bot(h_, std::move(s));
    const Bot::Result r = bot.Run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %s %d m, %d taps, %.1f s of game time (%d frames), %ld look aheads, %d backtracks, %.1f s\n",
                name, r.reached ? "reached" : "stopped at", r.metres, r.taps, r.gameSeconds, r.frames, r.probes,
                r.backtracks, wall);
    PlaysBack(name);
    return r;
  }

  // The run as recorded, played back in a fresh process.
  void PlaysBack(const char* name) {
    const auto run = replay::Recorder::Current(h_.Gm());
    ASSERT_TRUE(run) << name << ": the run was not recorded";
    const std::string file = ::testing::TempDir() + "bot-" + std::to_string(::getpid()) + ".sprp";
    std::string why;
    ASSERT_TRUE(replay::ReplayStore::WriteFile(file, replay::Encode(*run), why)) << why;
    const int status = std::system((std::string(REPLAY_CHECK) + " " + file).c_str());
    std::remove(file.c_str());
    EXPECT_EQ(status, 0) << name << ": the run does not play back to its result";
  }

  PlayHarness h_;
};

TEST_F(WholeRuns, Level0InTemplateOrder) {
  Bot::Settings s;
  s.level = 0;
  s.metres = EnvInt("FIELD_BOT_METRES", kDefaultMetres);
  const Bot::Result r = Play("level 0", s);
  EXPECT_TRUE(r.reached) << r.why;
  EXPECT_FALSE(r.offRoad) << r.why;
}

TEST_F(WholeRuns, Level3Shuffled) {
  for (unsigned seed : Seeds()) {
    Bot::Settings s;
    s.level = 3;
    s.seed = seed;
    s.metres = EnvInt("FIELD_BOT_METRES", kDefaultMetres);
    const Bot::Result r = Play(fmt::format("level 3, seed {}", seed).c_str(), s);
    EXPECT_TRUE(r.reached) << "seed " << seed << ": " << r.why;
    EXPECT_FALSE(r.offRoad) << "seed " << seed << ": " << r.why;
  }
}

// The control: with the right-hand fence gone, the bot sees the ball leave the road (and says
// so) instead of counting the run that then never ends as a long one.
TEST_F(WholeRuns, SeesTheBallLeaveWhereAFenceIsMissing) {
  Bot::Settings s;
  s.metres = 100;
  s.afterLaunch = [](PlayHarness&) {
    for (ColliderFence* fence : eng::Scene::Current()->FindAll<ColliderFence>())
      if (fence->GetObject().Position().x > 0.0f) fence->GetObject().SetActive(false);
  };
  const Bot::Result r = Play("right fence removed", s);
  EXPECT_FALSE(r.reached);
  EXPECT_TRUE(r.offRoad) << r.why;
}

}  // namespace
}  // namespace fieldtest
