// Every stage group can be played through at a human's pace: each template alone, from a ball
// at rest and from a ball already on the move, at the lowest and the highest run speed, with taps
// found by a depth-first search that adds a tap before each crash it meets, no sooner than 0.3 s
// after the obstacle it answers came into view (FieldView) and at least 0.15 s after the last.
// Getting through means no crash and the ball on the road the whole time: a ball past a fence
// has not got through, and any play in which it gets there fails the test, whatever else the
// search finds. The first stage is also played as a new player meets it, after the tap guide.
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
    } else {
      GameMnger& gm = h_.Gm();
      eng::Object& ball = h_.Ball().GetObject();
      eng::Tweens::Kill(&ball);
      eng::Tweens::Kill(&gm.GetObject());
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
  // the crash; a branch ends when its crash comes no later than its parent's.
  bool Search(std::vector<int> taps, int parentCrash) {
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
      return true;
    }
    if (o.crashFrame <= parentCrash) return false;
    const int lo = std::max({taps.empty() ? 0 : taps.back() + kTapGap, o.crashFrame - kLookBack, o.answerFrom});
    std::vector<int> candidates;
    for (int f = o.crashFrame - 1; f >= lo; f -= 2) candidates.push_back(f);
    const int aim = o.crashFrame - static_cast<int>(0.3 * 60 / scale_);  // about 0.3 s of game time before
    std::stable_sort(candidates.begin(), candidates.end(),
                     [aim](int a, int b) { return std::abs(a - aim) < std::abs(b - aim); });
    for (int c : candidates) {
      std::vector<int> more = taps;
      more.push_back(c);
      if (Search(more, o.crashFrame)) return true;
      if (plays_ >= budget_) return false;
    }
    return false;
  }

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
  long long launchSteps_ = 0;
  bool newPlayer_ = false;
  int plays_ = 0;
  std::vector<int> found_;
  std::vector<std::vector<int>> escapes_;
  std::map<uint64_t, int> shown_;  // obstacle id -> frame it last came into view
};

// Searches from the given start and fails on a play that leaves the road or on no way through;
// prints what it found. Returns the taps found (empty when none was needed or none found).
std::optional<std::vector<int>> ExpectThrough(Runner& r, const std::vector<int>& start, const std::string& what) {
  const bool ok = r.Search(start, -1);
  for (const auto& taps : r.Escapes())
    ADD_FAILURE() << fmt::format("{}: taps at frames{} put the ball off the road", what, FrameList(taps));
  EXPECT_TRUE(ok) << fmt::format("{}: no tap sequence gets through ({} plays)", what, r.Plays());
  if (!ok) return std::nullopt;
  std::printf("%-52s taps at frames:%s (%d plays)\n", what.c_str(), FrameList(r.Found()).c_str(), r.Plays());
  return r.Found();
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
  for (float scale : {1.0f, 1.7f})
    for (const Start& s : starts) {
      Runner r(h_, templ, scale);
      ExpectThrough(r, s.taps, fmt::format("StageGroup{:02d}, ball {}, time scale {}", templ, s.name, scale));
    }
}

// The first stage of a new player asks for what the tap guide teaches and nothing else: a ball
// left at rest runs into it, and so does a ball thrown once (whenever) and left to bounce from
// fence to fence, so it needs a tap and a turn; it holds no jump volume; a human's taps get it
// through at either end of the speed range, and on the first run itself, where the stages wait
// for the guide and the run sets its own speed.
TEST(FirstStage, NeedsTheGuidesTapsAndAHumanGetsThrough) {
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
    // One throw in any frame of the first second (a whole crossing there and back, or more):
    // the ball's bounce takes every phase, and none gets through.
    for (int f = 0; f < 60; ++f) {
      const Outcome o = r.Play({f}, false);
      EXPECT_TRUE(o.crashed && !o.escaped) << c.name << ": a ball thrown once, in frame " << f
                                           << ", gets through the first stage with no turn";
    }
  }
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
