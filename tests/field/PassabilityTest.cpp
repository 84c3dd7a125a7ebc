// Every stage group can be played through at a human's pace: each template alone, from a ball
// at rest and from a ball already on the move, at the lowest and the highest run speed, with taps
// found by a depth-first search that adds a tap before each crash it meets, no sooner than 0.3 s
// after the obstacle it answers came into view (FieldView) and at least 0.15 s after the last.
// Getting through means no crash and the ball on the road the whole time: a ball past a fence
// has not got through, and any play in which it gets there fails the test, whatever else the
// search finds. At the top speed every tap of a way through must have room: it can land in a
// window of at least four frames (about 67 ms) and the run still gets through, the later taps
// found afresh where the ball now needs them. The first stage is also played as a new player
// meets it, after the tap guide, and by a new player tapping at random.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "field/BallControl.h"
#include "field/ColliderFence.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "base/GameMnger.h"
#include "base/Layers.h"
#include "tests/field/FieldView.h"
#include "tests/field/FirstRun.h"
#include "tests/field/PlayHarness.h"

namespace fieldtest {
namespace {

const glm::vec3 kStartPose(0.0f, -0.182f, -6.52f);

struct Outcome {
  bool crashed = false;
  int crashFrame = 0;
  bool escaped = false;  ///< the ball's centre got past a fence's inner face
  int answerFrom = 0;    ///< the first frame a tap may answer the crash: a reaction after its obstacle showed
};

// A human's pace: a tap answers an obstacle no sooner than 0.3 s after it came into view, and
// two taps are at least 0.15 s apart (frames of 1/60 s real time, whatever the time scale).
constexpr int kReaction = 18;
constexpr int kTapGap = 9;
// Every tap a way through needs can land anywhere in a window of at least this many frames
// (about 67 ms), so a way through does not ask for a frame-exact tap.
constexpr int kMinWindow = 4;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr float kTopSpeed = 1.7f;
// On a first run the stages begin this long after the start, while the tap guide shows.
constexpr double kGuideWait = 4.0;

std::string FrameList(const std::vector<int>& taps) {
  std::string list;
  for (int f : taps) list += fmt::format(" {}", f);
  return list.empty() ? " none" : list;
}

uint64_t IdOf(const eng::Object& o) { return (uint64_t(o.Id().index) << 32) | o.Id().generation; }

// Calls fn(piece, collider) for each solid obstacle released onto the drum.
template <typename Fn>
void ForEachObstacle(const eng::Object& cylinder, Fn&& fn) {
  const auto& boxes = cylinder.Children();
  for (size_t b = 1; b < boxes.size(); ++b)
    for (const eng::Object* piece : boxes[b]->Children()) {
      if (piece->Layer() != layers::Coll && piece->Layer() != layers::BigColl) continue;
      if (const auto* collider = piece->GetComponent<eng::Collider>()) fn(*piece, *collider);
    }
}

class Runner {
 public:
  Runner(PlayHarness& h, int templ, float scale, int budget = 2500, std::function<void()> afterFrame = {})
      : h_(h), templ_(templ), scale_(scale), budget_(budget), afterFrame_(std::move(afterFrame)) {}

  /// Plays as a new player's first run: no best score, so the tap guide shows and the stages
  /// wait for it; level 0, so the run's own speed schedule sets the time scale from the start.
  void AsNewPlayer() { newPlayer_ = true; }

  // One play of the template with taps in the given frames (counted from the run start). The
  // search ends each play as the game ends a run (Replay) and starts the next on the same scene;
  // a fresh launch is for checking what it found.
  Outcome Play(const std::vector<int>& taps, bool fresh) {
    ++plays_;
    if (fresh || plays_ == 1) {
      h_.Launch();
      launchSteps_ = eng::Physics::StepCount();
      template_ = h_.Templates().at(templ_);
      cameraPose_ = h_.Gm().GetObject().LocalPosition();
    } else {
      GameMnger& gm = h_.Gm();
      eng::Object& ball = h_.Ball().GetObject();
      eng::Tweens::Kill(&ball);
      // The crash's camera shake stops where it stands: put the camera back, or the next
      // play's view (and so its reaction times) would be off by the shake.
      eng::Tweens::Kill(&gm.GetObject());
      gm.GetObject().SetLocalPosition(cameraPose_);
      ball.SetLocalScale(glm::vec3(1.0f));
      if (gm.GS != GameState::Main) gm.Replay();
      // The main menu's count-up of the run into the level bar would go on into the next play
      // (and lock taps out while it shows); a player waits for it, the search does not.
      eng::Routines::Stop(gm, "UserLevel");
      eng::Routines::Stop(gm, "ExpCount");
      GameMnger::SetActive(gm.OBJ_TouchLockImg, false);
      // A fence's throw in the step of the crash is still pending, and the removed boxes are
      // there until the end of the frame (a pad among them can start a hop at the start pose):
      // let that pass (two frames hold at least one step), then put the ball back at rest where
      // a fresh launch has it.
      h_.Frames(2);
      eng::Tweens::Kill(&ball);
      ball.GetComponent<eng::Rigidbody>()->SetVelocity(glm::vec3(0.0f));
      ball.SetPosition(kStartPose);
    }
    GameMnger& gm = h_.Gm();
    // Every play starts with the fixed steps in the same phase against the frames, and with no
    // touch lock left over, so that a play repeats exactly and a tap list is a prefix of its
    // extensions. The clock and the step count both begin at the launch.
    for (ColliderFence* fence : eng::Scene::Current()->FindAll<ColliderFence>()) eng::Invoke::CancelAll(*fence);
    gm.OK_TouchLock = false;
    eng::Invoke::Cancel(gm, "TapGuideClose");
    GameMnger::SetActive(gm.OBJ_TapGuide, false);
    const double step = eng::Physics::kFixedStep;
    double phase = std::fmod(eng::Time::GameTime() - double(eng::Physics::StepCount() - launchSteps_) * step, step);
    if (phase < 0.0) phase += step;
    eng::Time::SetTimeScale(static_cast<float>((step - phase) * 60.0));
    h_.Frame();
    eng::Object* t = template_.Get();
    if (endFrame_ == 0) {
      const TemplateTiming timing = TimingOf(*t, h_.Cylinder(), h_.Ball().GetObject());
      const double lead = newPlayer_ ? kGuideWait : 0.0;
      const double end = lead + gm.Num_NextBlockTime + timing.lastArrival + 0.4;  // the last piece is past the ball
      endFrame_ = static_cast<int>(std::ceil(end / (scale_ / 60.0))) + 2;
      firstWait_ = gm.Num_NextBlockTime;
    }
    gm.Num_NextBlockTime = firstWait_;  // carried over from the last play otherwise
    gm.OBJ_StageGroup = {eng::ObjectRef(t)};
    if (newPlayer_) {
      gm.Num_BestScore = 0;
      gm.Num_UserLevel = 0;
    } else {
      gm.Num_BestScore = 1;   // no tap guide: the stages start at once
      gm.Num_UserLevel = 69;  // a run speed no ceiling reaches: the time scale stays as set
    }
    eng::Time::SetTimeScale(scale_);
    h_.Frame();
    gm.GameStart();
    size_t next = 0;
    const float edge = h_.RoadEdge();
    const eng::Object& ball = h_.Ball().GetObject();
    // A little past the last piece too, so that a ball sent off the road by the last hop or
    // throw is still seen going; a crash there does not count against the play.
    const int tail = static_cast<int>(std::ceil(kTail / (scale_ / 60.0)));
    const FieldView view = FieldView::Of(h_);
    shown_.clear();
    for (int f = 0; f < endFrame_ + tail; ++f) {
      const bool tap = next < taps.size() && taps[next] == f;
      if (tap) ++next;
      h_.Frame(tap);
      if (afterFrame_) afterFrame_();
      if (std::abs(ball.Position().x) >= edge) {
        escapes_.push_back(taps);
        return {true, f, true};
      }
      if (gm.GS != GameState::Gameplay) {
        if (f >= endFrame_) return {};
        const int shown = ShownAt(HitObstacle(ball));
        return {true, f, false, shown < 0 ? f : shown + kReaction};
      }
      Watch(view, f);
    }
    return {};
  }

  // Notes the frame each obstacle on the drum last came into view.
  void Watch(const FieldView& view, int frame) {
    ForEachObstacle(h_.Cylinder(), [&](const eng::Object& piece, const eng::Collider& collider) {
      if (!view.Sees(WorldCorners(piece, collider))) shown_.erase(IdOf(piece));
      else shown_.emplace(IdOf(piece), frame);
    });
  }
  int ShownAt(const eng::Object* piece) const {
    if (!piece) return -1;
    auto it = shown_.find(IdOf(*piece));
    return it == shown_.end() ? -1 : it->second;
  }
  // The obstacle the ball has run into: the nearest to its surface.
  const eng::Object* HitObstacle(const eng::Object& ball) const {
    const eng::Object* best = nullptr;
    float bestGap = 1e9f;
    ForEachObstacle(h_.Cylinder(), [&](const eng::Object& piece, const eng::Collider& collider) {
      const eng::Collider::ShapeDesc d = collider.Describe();
      const glm::vec3 local = glm::vec3(piece.WorldToLocal() * glm::vec4(ball.Position(), 1.0f)) - d.center;
      const glm::vec3 outside = glm::max(glm::abs(local) - d.size * 0.5f, glm::vec3(0.0f));
      const float gap = glm::length(outside * glm::abs(piece.LossyScale()));
      if (gap < bestGap) {
        bestGap = gap;
        best = &piece;
      }
    });
    return best;
  }

  // Depth-first: a play that crashes gets one more tap, in turn at each frame shortly before
  // the crash; a branch ends when its crash comes no later than its parent's. `floors` holds,
  // for each tap, the first frame a human could give it (a reaction after what it answers).
  bool Search(std::vector<int> taps, int parentCrash, std::vector<int> floors = {}) {
    floors.resize(taps.size(), 0);
    if (plays_ >= budget_) return false;
    const Outcome o = Play(taps, false);
    if (std::getenv("FIELD_TRACE"))
      std::printf("  play%s -> %s %d\n", FrameList(taps).c_str(), o.escaped ? "off the road" : o.crashed ? "crash" : "through",
                  o.crashFrame);
    if (o.escaped) return false;
    if (!o.crashed) {
      // What the search found must hold on a fresh launch too.
      if (Play(taps, true).crashed) return false;
      found_ = taps;
      floors_ = floors;
      return true;
    }
    if (o.crashFrame <= parentCrash) return false;
    const int floor = std::max(taps.empty() ? 0 : taps.back() + kTapGap, o.answerFrom);
    const int lo = std::max(floor, o.crashFrame - kLookBack);
    std::vector<int> candidates;
    for (int f = o.crashFrame - 1; f >= lo; f -= 2) candidates.push_back(f);
    const int aim = o.crashFrame - static_cast<int>(0.3 * 60 / scale_);  // about 0.3 s of game time before
    std::stable_sort(candidates.begin(), candidates.end(),
                     [aim](int a, int b) { return std::abs(a - aim) < std::abs(b - aim); });
    for (int c : candidates) {
      std::vector<int> more = taps, moreFloors = floors;
      more.push_back(c);
      moreFloors.push_back(floor);
      if (Search(more, o.crashFrame, moreFloors)) return true;
      if (plays_ >= budget_) return false;
    }
    return false;
  }

  // A tap's window: the frames it can land in, the other taps kept where they are, with the play
  // still getting through. Bounded by a human's pace: no sooner than a reaction after what it
  // answers and a tap gap from its neighbours.
  struct Window {
    int from = 0, to = -1;  // frames, inclusive
    int Frames() const { return to - from + 1; }
  };
  bool Through(const std::vector<int>& taps) {
    const Outcome o = Play(taps, false);
    return !o.crashed && !o.escaped;
  }
  // Whether tap i can land in frame f: the play gets through with the later taps where they
  // were, or with later taps found afresh, as a player answers what the ball does next.
  bool Lands(std::vector<int> taps, size_t i, int f) {
    taps[i] = f;
    if (Through(taps)) return true;
    taps.resize(i + 1);
    std::vector<int> floors(floors_.begin(), floors_.begin() + static_cast<long>(i + 1));
    const std::vector<int> found = found_, keptFloors = floors_;
    const int budget = budget_;
    budget_ = plays_ + kRefindBudget;
    const bool ok = Search(taps, -1, floors);
    budget_ = budget;
    found_ = found;
    floors_ = keptFloors;
    return ok;
  }
  std::pair<int, int> Bounds(const std::vector<int>& taps, size_t i) const {
    const int lo = std::max(floors_[i], i > 0 ? taps[i - 1] + kTapGap : 0);
    const int hi = i + 1 < taps.size() ? taps[i + 1] - kTapGap : taps[i] + kWindowSpan;
    return {lo, hi};
  }
  // With refind false, only the frames that get through with the later taps kept.
  Window WindowAround(std::vector<int> taps, size_t i, bool refind = true) {
    const auto [lo, hi] = Bounds(taps, i);
    const int at = taps[i];
    auto lands = [&](int f) {
      if (refind) return Lands(taps, i, f);
      std::vector<int> t = taps;
      t[i] = f;
      return Through(t);
    };
    Window w{at, at};
    for (int f = at - 1; f >= lo && lands(f); --f) w.from = f;
    for (int f = at + 1; f <= hi && lands(f); ++f) w.to = f;
    return w;
  }
  // Moves each found tap (in order, the later ones kept) to the middle of the widest run of
  // frames that get through, as a player aims for the middle of a gap rather than its edge;
  // then measures every tap's window on the taps so placed.
  std::vector<Window> CentreAndMeasure(size_t fixed) {
    std::vector<int> taps = found_;
    for (size_t i = fixed; i < taps.size(); ++i) {
      Window best = WindowAround(taps, i, false);
      if (best.Frames() < kWideEnough) {  // look further for a wider run
        const auto [lo, hi] = Bounds(taps, i);
        std::vector<int> t = taps;
        Window run;
        for (int f = std::max(lo, taps[i] - kWindowSpan); f <= std::min(hi, taps[i] + kWindowSpan); ++f) {
          t[i] = f;
          if (Through(t)) {
            if (run.to != f - 1) run.from = f;
            run.to = f;
            if (run.Frames() > best.Frames()) best = run;
          }
        }
      }
      taps[i] = (best.from + best.to) / 2;
    }
    std::vector<Window> out;
    for (size_t i = fixed; i < taps.size(); ++i) out.push_back(WindowAround(taps, i));
    if (!Through(taps) || Play(taps, true).crashed) out.clear();  // cannot happen: each move got through
    found_ = taps;
    return out;
  }

  static constexpr int kWindowSpan = 40;   ///< frames either side searched for a wider window
  static constexpr int kWideEnough = 8;
  static constexpr int kRefindBudget = 120;  ///< plays allowed to find the later taps afresh

  const std::vector<int>& Found() const { return found_; }
  int Plays() const { return plays_; }
  /// Tap lists of the plays that put the ball off the road.
  const std::vector<std::vector<int>>& Escapes() const { return escapes_; }

  static constexpr int kLookBack = 150;
  static constexpr double kTail = 2.5;  ///< seconds of game time watched past the last piece

 private:
  PlayHarness& h_;
  int templ_;
  float scale_;
  int budget_;
  std::function<void()> afterFrame_;
  int endFrame_ = 0;
  float firstWait_ = 0.0f;
  eng::ObjectRef template_;
  glm::vec3 cameraPose_{0.0f};
  long long launchSteps_ = 0;
  bool newPlayer_ = false;
  int plays_ = 0;
  std::vector<int> found_;
  std::vector<int> floors_;
  std::vector<std::vector<int>> escapes_;
  std::map<uint64_t, int> shown_;  // obstacle id -> frame it last came into view
};

// Searches from the given start and fails on a play that leaves the road or on no way through;
// prints what it found. Returns the taps found (empty when none was needed or none found).
std::optional<std::vector<int>> ExpectThrough(Runner& r, const std::vector<int>& start, const std::string& what,
                                              bool print = true) {
  const bool ok = r.Search(start, -1);
  for (const auto& taps : r.Escapes())
    ADD_FAILURE() << fmt::format("{}: taps at frames{} put the ball off the road", what, FrameList(taps));
  EXPECT_TRUE(ok) << fmt::format("{}: no tap sequence gets through ({} plays)", what, r.Plays());
  if (!ok) return std::nullopt;
  if (print) std::printf("%-52s taps at frames:%s (%d plays)\n", what.c_str(), FrameList(r.Found()).c_str(), r.Plays());
  return r.Found();
}

// As ExpectThrough, and every tap the way through needs has a window of at least kMinWindow
// frames: a player whose taps land a few frames early or late still gets through.
void ExpectThroughWithRoom(Runner& r, const std::vector<int>& start, const std::string& what) {
  if (!ExpectThrough(r, start, what, false)) return;
  const size_t escaped = r.Escapes().size();
  const auto windows = r.CentreAndMeasure(start.size());
  for (size_t k = escaped; k < r.Escapes().size(); ++k)
    ADD_FAILURE() << fmt::format("{}: taps at frames{} put the ball off the road", what, FrameList(r.Escapes()[k]));
  if (r.Found().size() > start.size() && windows.empty()) {
    ADD_FAILURE() << what << ": the centred taps do not get through";
    return;
  }
  std::string list;
  for (size_t i = 0; i < windows.size(); ++i) {
    list += fmt::format(" {}[{}..{}]", r.Found()[start.size() + i], windows[i].from, windows[i].to);
    EXPECT_GE(windows[i].Frames(), kMinWindow)
        << fmt::format("{}: the tap at frame {} gets through only in frames {}..{}", what, r.Found()[start.size() + i],
                       windows[i].from, windows[i].to);
  }
  std::printf("%-48s taps[windows]:%s (%d plays)\n", what.c_str(), list.empty() ? " none" : list.c_str(), r.Plays());
}

class Passability : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(PlayHarness::Boot(error)) << error;
  }
  PlayHarness h_;
};

TEST_P(Passability, EveryTemplateHasATapSequence) {
  const int templ = GetParam();
  h_.Launch();
  ASSERT_LT(templ, static_cast<int>(h_.Templates().size()));
  struct Start {
    const char* name;
    std::vector<int> taps;
  };
  // At rest in the middle; thrown at once (moving along +x); thrown twice (moving along -x).
  const std::vector<Start> starts = {{"at rest", {}}, {"moving right", {0}}, {"moving left", {0, 12}}};
  for (float scale : {1.0f, kTopSpeed})
    for (const Start& s : starts) {
      Runner r(h_, templ, scale);
      const std::string what = fmt::format("StageGroup{:02d}, ball {}, time scale {}", templ, s.name, scale);
      // The windows are narrowest at the top speed, where a frame carries the most game time.
      // Measuring them takes hundreds of plays a start; a sanitizer build, which runs the same
      // code many times slower, measures them from rest and proves the other starts passable.
      if (scale == kTopSpeed && (!kSanitized || s.taps.empty())) ExpectThroughWithRoom(r, s.taps, what);
      else ExpectThrough(r, s.taps, what);
    }
}

// The first stage of a new player asks for what the tap guide teaches: a ball left at rest runs
// into it, so it needs a tap; it holds no jump volume; a human's taps get it through at either
// end of the speed range, and on the first run itself, where the stages wait for the guide and
// the run sets its own speed.
TEST(FirstStage, NeedsTheGuidesTapAndAHumanGetsThrough) {
  std::string error;
  ASSERT_TRUE(PlayHarness::Boot(error)) << error;
  PlayHarness h;
  h.Launch();
  for (const eng::Object* box : h.Templates().at(0)->Children())
    for (const eng::Object* piece : box->Children())
      EXPECT_NE(piece->Layer(), layers::JumpTrigger) << "the first stage asks for a hop: " << piece->Name();
  struct Case {
    const char* name;
    float scale;
    bool newPlayer;
  };
  const Case cases[] = {{"time scale 1", 1.0f, false}, {"time scale 1.7", 1.7f, false}, {"a new player's first run", 1.0f, true}};
  for (const Case& c : cases) {
    Runner r(h, 0, c.scale);
    if (c.newPlayer) r.AsNewPlayer();
    const auto found = ExpectThrough(r, {}, fmt::format("StageGroup00 from rest, {}", c.name));
    if (found) {
      EXPECT_FALSE(found->empty()) << c.name << ": a ball never thrown gets through the first stage";
    }
  }
}

// A new player who taps at random at a human rate, one tap every 0.25 to 1 s, gets past the
// tenth metre on most first runs: the first stage leaves room to learn the throw and the fence
// (bench/first_run_bench prints the whole distribution).
TEST(FirstStage, ARandomTapperMostlyGetsPastTenMetres) {
  std::string error;
  ASSERT_TRUE(PlayHarness::Boot(error)) << error;
  PlayHarness h;
  h.SetCommits(false);
  constexpr int kRuns = 101;
  std::vector<int> metres;
  for (int i = 0; i < kRuns; ++i) {
    const FirstRun r = PlayFirstRun(h, 1000u + static_cast<unsigned>(i), 11);
    EXPECT_FALSE(r.offRoad) << "seed " << 1000 + i << ": the ball left the road";
    metres.push_back(r.metres);
  }
  std::nth_element(metres.begin(), metres.begin() + kRuns / 2, metres.end());
  std::printf("random tapper: median first run %d m or more (counted up to 11 m)\n", metres[kRuns / 2]);
  EXPECT_GT(metres[kRuns / 2], 10);
}

// One test per template of the generated play scene.
std::vector<int> TemplateIndices() {
  std::vector<int> out;
  for (int i = 0; i < CountTemplates(); ++i) out.push_back(i);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Templates, Passability, ::testing::ValuesIn(TemplateIndices()),
                         [](const ::testing::TestParamInfo<int>& i) { return fmt::format("StageGroup{:02d}", i.param); });

// The search is a real test: the same template with every solid obstacle widened across the
// whole road (as each is released) has no way through, and the search says so.
TEST(PassabilitySearch, FindsNoWayThroughAClosedRoad) {
  std::string error;
  ASSERT_TRUE(PlayHarness::Boot(error)) << error;
  PlayHarness h;
  auto closeRoad = [] {
    for (eng::BoxCollider* c : eng::Scene::Current()->FindAll<eng::BoxCollider>()) {
      eng::Object& o = c->GetObject();
      if (o.Layer() != layers::Coll || !o.Parent() || c->Size().x >= 5.0f) continue;  // pieces, not the edge walls
      c->SetSize({6.0f, c->Size().y, c->Size().z});
      o.SetLocalPosition({0.0f, o.LocalPosition().y, o.LocalPosition().z});
    }
  };
  Runner r(h, 1, 1.0f, 150, closeRoad);
  EXPECT_FALSE(r.Search({}, -1));
  EXPECT_GT(r.Plays(), 1);
}

}  // namespace
}  // namespace fieldtest
