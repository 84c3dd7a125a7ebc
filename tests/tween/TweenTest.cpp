// Tweens on real scene objects, advanced by hand the way the main loop does it.
#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/Random.h"
#include "engine/tween/Tween.h"

namespace {

using eng::Ease;
using eng::LoopType;
using eng::RotateMode;
using eng::Tweens;

constexpr float kFrame = 1.0f / 60.0f;

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Scene::SetCurrent(&scene);
    eng::Random::Seed(7);
    Tweens::Clear();
    o = scene.CreateObject("o");
  }
  void TearDown() override {
    Tweens::Clear();
    eng::Scene::SetCurrent(nullptr);
  }
  /// Advances `seconds` in steps of dt (exact in binary for the steps used here).
  static void Run(float seconds, float dt) {
    const int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) Tweens::Update(dt);
  }

  eng::Scene scene{"test"};
  eng::Object* o = nullptr;
};

// --- Values: absolute, relative, spaces ---

TEST_F(TweenTest, AbsoluteMovesInWorldOrParentSpace) {
  eng::Object* parent = scene.CreateObject("parent");
  parent->SetPosition({10, 0, 0});
  o->SetParent(parent, false);
  o->SetLocalPosition({1, 0, 0});

  Tweens::Move(o, {0, 4, 0}, 1.0f);
  Run(0.5f, 0.25f);
  ExpectVec(o->Position(), {5.5f, 2, 0});
  Run(0.5f, 0.25f);
  ExpectVec(o->Position(), {0, 4, 0});
  ExpectVec(o->LocalPosition(), {-10, 4, 0});

  Tweens::MoveLocal(o, {0, 0, 2}, 1.0f);
  Run(1.0f, 0.25f);
  ExpectVec(o->LocalPosition(), {0, 0, 2});
  ExpectVec(o->Position(), {10, 0, 2});
}

TEST_F(TweenTest, RelativeEndIsTakenWhenTheDelayEnds) {
  o->SetLocalPosition({1, 2, 3});
  Tweens::MoveLocal(o, {0, 3, 0}, 1.0f).Relative().SetDelay(0.5f);
  Run(0.25f, 0.25f);
  ExpectVec(o->LocalPosition(), {1, 2, 3});  // waiting: untouched
  o->SetLocalPosition({5, 0, 0});            // moved by someone else during the delay
  Run(1.25f, 0.25f);
  ExpectVec(o->LocalPosition(), {5, 3, 0});
}

TEST_F(TweenTest, RelativeScaleAddsToEachAxis) {
  // The shrink of a big obstacle: a = -0.5 * x turns (x, y, z) into (x/2, y - x/2, z - x/2).
  o->SetLocalScale({2, 3, 4});
  const float a = -0.5f * o->LocalScale().x;
  Tweens::ScaleLocal(o, {a, a, a}, 0.35f).Relative();
  Run(21 * kFrame, kFrame);  // 0.35 s at 60 frames a second
  ExpectVec(o->LocalScale(), {1, 2, 3});
  EXPECT_EQ(Tweens::Total(), 0);
}

TEST_F(TweenTest, EaseShapesTheMotion) {
  Tweens::MoveLocal(o, {0, 1, 0}, 1.0f).SetEase(Ease::OutQuart);
  Run(0.5f, 0.25f);
  EXPECT_NEAR(o->LocalPosition().y, 0.9375f, 1e-5f);
}

TEST_F(TweenTest, SnappingRoundsToWholeUnits) {
  Tweens::MoveLocal(o, {10, 0, 0}, 1.0f, true);
  Run(0.125f, 0.125f);
  EXPECT_EQ(o->LocalPosition().x, 1.0f);  // 1.25 rounded
  Run(0.25f, 0.125f);
  EXPECT_EQ(o->LocalPosition().x, 4.0f);  // 3.75 rounded
}

// --- Loops and delays ---

struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  std::vector<std::pair<float, float>> samples;  // (time, x)
  float completesAt;                             // < 0: never
  float finalX;
};

TEST_F(TweenTest, LoopsRestartAndYoyo) {
  const LoopCase cases[] = {
      {"restart x2", 2, LoopType::Restart, {{0.25f, 0.25f}, {1.25f, 0.25f}, {1.75f, 0.75f}}, 2.0f, 1},
      {"yoyo x2", 2, LoopType::Yoyo, {{0.75f, 0.75f}, {1.25f, 0.75f}, {1.75f, 0.25f}}, 2.0f, 0},
      {"yoyo x3", 3, LoopType::Yoyo, {{1.5f, 0.5f}, {2.25f, 0.25f}}, 3.0f, 1},
      {"yoyo endless", -1, LoopType::Yoyo, {{0.5f, 0.5f}, {5.25f, 0.75f}, {6.25f, 0.25f}}, -1, 0.25f},
      {"restart endless", -1, LoopType::Restart, {{3.5f, 0.5f}, {7.0f, 0.0f}}, -1, 0.0f},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tweens::Clear();
    o->SetLocalPosition({0, 0, 0});
    int completions = 0;
    float completedAt = -1;
    float now = 0;
    Tweens::MoveLocal(o, {1, 0, 0}, 1.0f).SetLoops(c.loops, c.type).OnComplete([&] {
      ++completions;
      completedAt = now;
    });
    for (const auto& [time, x] : c.samples) {
      while (now < time) {
        now += 0.25f;
        Tweens::Update(0.25f);
      }
      EXPECT_NEAR(o->LocalPosition().x, x, 1e-5f) << "at " << time;
    }
    while (now < 8.0f) {
      now += 0.25f;
      Tweens::Update(0.25f);
    }
    if (c.completesAt < 0) {
      EXPECT_EQ(completions, 0);
      EXPECT_EQ(Tweens::Count(o), 1);
    } else {
      EXPECT_EQ(completions, 1);
      EXPECT_EQ(completedAt, c.completesAt);
      EXPECT_NEAR(o->LocalPosition().x, c.finalX, 1e-6f);
      EXPECT_EQ(Tweens::Count(o), 0);
    }
  }
}

TEST_F(TweenTest, DelayIsWaitedOnceEvenWithLoops) {
  int completions = 0;
  Tweens::MoveLocal(o, {1, 0, 0}, 1.0f).SetDelay(0.5f).SetLoops(3).OnComplete([&] { ++completions; });
  Run(0.75f, 0.25f);
  EXPECT_NEAR(o->LocalPosition().x, 0.25f, 1e-6f);
  Run(1.0f, 0.25f);  // 1.75: cycle two, no second delay
  EXPECT_NEAR(o->LocalPosition().x, 0.25f, 1e-6f);
  Run(1.5f, 0.25f);  // 3.25: still in cycle three
  EXPECT_EQ(completions, 0);
  Run(0.25f, 0.25f);  // 3.5 = delay + 3 cycles
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(o->LocalPosition().x, 1.0f);
}

// --- Completion, kill, short tweens, lost targets ---

TEST_F(TweenTest, KillStopsWhereItStandsWithoutCompleting) {
  int completions = 0;
  o->SetLocalScale({1, 1, 1});
  Tweens::MoveLocal(o, {4, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
  Tweens::ScaleLocal(o, {3, 3, 3}, 1.0f).OnComplete([&] { ++completions; });
  eng::Object* other = scene.CreateObject("other");
  Tweens::MoveLocal(other, {1, 0, 0}, 1.0f);
  Run(0.5f, 0.25f);
  EXPECT_EQ(Tweens::Count(o), 2);
  EXPECT_EQ(Tweens::Total(), 3);

  EXPECT_EQ(Tweens::Kill(o), 2);
  Run(2.0f, 0.25f);
  ExpectVec(o->LocalPosition(), {2, 0, 0});
  ExpectVec(o->LocalScale(), {2, 2, 2});
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(other->LocalPosition().x, 1.0f);  // another target's tween ran on
  EXPECT_EQ(Tweens::Kill(o), 0);              // nothing left: a no-op
}

TEST_F(TweenTest, HandleKillAndActivity) {
  eng::Tween t = Tweens::MoveLocal(o, {1, 0, 0}, 1.0f);
  EXPECT_TRUE(t.IsActive());
  Run(0.25f, 0.25f);
  t.Kill();
  EXPECT_FALSE(t.IsActive());
  t.Kill();  // again: no-op
  t.SetDelay(1).SetEase(Ease::OutBounce).Relative();
  eng::Tween next = Tweens::MoveLocal(o, {0, 1, 0}, 1.0f);  // may reuse the slot
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(next.IsActive());
  EXPECT_FALSE(Tweens::MoveLocal(nullptr, {1, 0, 0}, 1.0f).IsActive());
}

TEST_F(TweenTest, TinyTweenCompletesOnItsFirstUpdate) {
  // The reward coin's burst: one 0.001 s relative move per frame.
  int completions = 0;
  for (int frame = 0; frame < 3; ++frame) {
    Tweens::MoveLocal(o, {0.5f, 0.25f, 0}, 0.001f).Relative().SetEase(Ease::OutExpo).OnComplete([&] {
      ++completions;
    });
    Tweens::Update(kFrame);
    EXPECT_EQ(Tweens::Count(o), 0);
  }
  EXPECT_EQ(completions, 3);
  ExpectVec(o->LocalPosition(), {1.5f, 0.75f, 0}, 1e-6f);
}

TEST_F(TweenTest, NoTimePassingMeansNoProgress) {
  Tweens::MoveLocal(o, {1, 0, 0}, 0.001f);
  Tweens::Update(0.0f);  // time scale 0
  EXPECT_EQ(Tweens::Count(o), 1);
  EXPECT_EQ(o->LocalPosition().x, 0.0f);
}

TEST_F(TweenTest, EndsQuietlyWhenTargetIsDestroyed) {
  int completions = 0;
  eng::Tween t = Tweens::MoveLocal(o, {1, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
  eng::Object* b = scene.CreateObject("b");
  Tweens::MoveLocal(b, {1, 0, 0}, 1.0f).SetDelay(2).OnComplete([&] { ++completions; });
  Run(0.5f, 0.25f);
  scene.DestroyImmediate(o);
  scene.Destroy(b);
  scene.EndOfFrame();
  Run(3.0f, 0.25f);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(Tweens::Total(), 0);
}

TEST_F(TweenTest, CallbacksMayCreateAndKillDuringUpdate) {
  // The hop: up 3 over 0.5 s, then down 3 over 1.5 s after a 0.5 s delay, each relative to
  // where it starts; the down tween's completion resets and may start new tweens.
  int resets = 0;
  eng::Tween followUp;
  Tweens::MoveLocal(o, {0, 3, 0}, 0.5f).Relative().SetEase(Ease::OutSine);
  Tweens::MoveLocal(o, {0, -3, 0}, 1.5f).Relative().SetEase(Ease::OutBounce).SetDelay(0.5f).OnComplete([&] {
    ++resets;
    Tweens::Kill(o);  // nothing else running: harmless
    followUp = Tweens::MoveLocal(o, {0, 0, 1}, 1.0f).Relative();
  });
  Run(30 * kFrame, kFrame);
  EXPECT_NEAR(o->LocalPosition().y, 3.0f, 1e-4f);
  Run(90 * kFrame, kFrame);
  EXPECT_EQ(resets, 1);
  EXPECT_NEAR(o->LocalPosition().y, 0.0f, 1e-4f);
  // The new tween waits for the next pass.
  EXPECT_TRUE(followUp.IsActive());
  EXPECT_EQ(o->LocalPosition().z, 0.0f);
  Tweens::Update(0.5f);
  EXPECT_NEAR(o->LocalPosition().z, 0.5f, 1e-6f);

  // A completion that kills a tween later in the same pass: that one never moves again.
  Tweens::Clear();
  eng::Object* b = scene.CreateObject("b");
  Tweens::MoveLocal(o, {0, 1, 0}, 0.25f).OnComplete([&] { Tweens::Kill(b); });
  Tweens::MoveLocal(b, {1, 0, 0}, 1.0f);
  Tweens::Update(0.25f);
  EXPECT_EQ(b->LocalPosition().x, 0.0f);
  EXPECT_EQ(Tweens::Total(), 0);

  // Clear from inside a callback drops everything, including what the pass has not reached.
  Tweens::MoveLocal(o, {0, 2, 0}, 0.25f).OnComplete([] { Tweens::Clear(); });
  Tweens::MoveLocal(b, {2, 0, 0}, 1.0f);
  Tweens::Update(0.25f);
  EXPECT_EQ(b->LocalPosition().x, 0.0f);
  EXPECT_EQ(Tweens::Total(), 0);
}

// --- Rotations ---

TEST_F(TweenTest, BeyondThreeSixtyTurnsFullyAboutX) {
  // The cylinder: world rotation to (360, 0, 0) over 8 s, linear, endless restart.
  Tweens::Rotate(o, {360, 0, 0}, 8.0f, RotateMode::FastBeyond360).SetLoops(-1, LoopType::Restart);
  Run(2.0f, 0.25f);
  ExpectVec(o->Up(), {0, 0, 1});
  Run(2.0f, 0.25f);  // half time: half a turn
  ExpectVec(o->Up(), {0, -1, 0});
  ExpectVec(o->Forward(), {0, 0, -1});
  ExpectVec(o->Right(), {1, 0, 0});
  Run(2.0f, 0.25f);
  ExpectVec(o->Up(), {0, 0, -1});
  Run(4.0f, 0.25f);  // into the second turn
  ExpectVec(o->Up(), {0, 0, 1});
  EXPECT_EQ(Tweens::Count(o), 1);

  // The shortest way to (360, 0, 0) is to stay put.
  eng::Object* b = scene.CreateObject("b");
  Tweens::Rotate(b, {360, 0, 0}, 8.0f, RotateMode::Fast);
  Run(4.0f, 0.25f);
  ExpectVec(b->Up(), {0, 1, 0});
}

TEST_F(TweenTest, RelativeLocalRotationTurnsAboutOwnAxes) {
  eng::Object* parent = scene.CreateObject("parent");
  parent->SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)));
  o->SetParent(parent, false);
  const glm::quat start = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  o->SetLocalRotation(start);

  Tweens::RotateLocal(o, {90, 0, 0}, 2.0f, RotateMode::FastBeyond360).Relative();
  Run(1.0f, 0.25f);
  const glm::quat half = start * glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
  ExpectVec(o->LocalRotation() * glm::vec3(0, 1, 0), half * glm::vec3(0, 1, 0));
  Run(1.0f, 0.25f);
  // Own X first, then the start turn about Y: up ends along +x (about world X it would be +z).
  ExpectVec(o->LocalRotation() * glm::vec3(0, 1, 0), {1, 0, 0});
  ExpectVec(o->LocalRotation() * glm::vec3(1, 0, 0), {0, 0, -1});

  // Fast mode, absolute: shortest path, halfway at half time.
  Tweens::RotateLocal(o, {0, 0, 0}, 1.0f);
  Run(1.0f, 0.25f);
  ExpectVec(o->LocalRotation() * glm::vec3(0, 1, 0), {0, 1, 0});
}

TEST_F(TweenTest, RelativeBeyondThreeSixtyYoyoReturnsToStart) {
  // A swinging decoration: +90 about own Z and back, endlessly.
  Tweens::RotateLocal(o, {0, 0, 90}, 2.0f, RotateMode::FastBeyond360)
      .Relative()
      .SetEase(Ease::InOutCubic)
      .SetLoops(-1, LoopType::Yoyo);
  Run(2.0f, 0.25f);
  ExpectVec(o->Right(), {0, 1, 0});
  Run(2.0f, 0.25f);
  ExpectVec(o->Right(), {1, 0, 0});
}

// --- Shakes ---

std::vector<glm::vec3> ShakeTrail(eng::Object* o, float duration, float dt) {
  std::vector<glm::vec3> trail;
  const int steps = static_cast<int>(std::lround(duration / dt));
  for (int i = 0; i < steps; ++i) {
    Tweens::Update(dt);
    trail.push_back(o->LocalPosition());
  }
  return trail;
}

TEST_F(TweenTest, ShakeStaysWithinStrengthAndEndsAtStart) {
  const glm::vec3 start{1.3f, 2, 3};
  o->SetLocalPosition(start);
  Tweens::ShakePosition(o, 0.5f, 1.0f, 10, 90, false, true);
  bool moved = false;
  for (const glm::vec3& p : ShakeTrail(o, 0.5f + 2 * kFrame, kFrame)) {
    EXPECT_LE(glm::length(p - start), 1.0f + 1e-5f);
    moved = moved || glm::length(p - start) > 0.1f;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(o->LocalPosition(), start);  // exactly
  EXPECT_EQ(Tweens::Total(), 0);

  // Scale shake (the ball's crash) the same way.
  o->SetLocalScale({1, 1, 1});
  Tweens::ShakeScale(o, 0.5f, 1.0f, 10, 90, true);
  for (int i = 0; i < 20; ++i) {
    Tweens::Update(kFrame);
    EXPECT_LE(glm::length(o->LocalScale() - glm::vec3(1)), 1.0f + 1e-5f);
  }
  Run(0.5f, kFrame);
  EXPECT_EQ(o->LocalScale(), glm::vec3(1));
}

TEST_F(TweenTest, ShakePointsReverseWithinRandomnessAndFade) {
  // 1 s at vibrato 10: ten legs of 0.1 s; stepping by 1/8 of a leg lands on each point.
  const float randomness = 40.0f, strength = 2.0f;
  o->SetLocalPosition({0, 0, 0});
  Tweens::ShakePosition(o, 1.0f, strength, 10, randomness, false, true);
  std::vector<glm::vec3> points;
  for (int i = 1; i <= 80; ++i) {
    Tweens::Update(0.0125f);
    if (i % 8 == 0) points.push_back(o->LocalPosition());
  }
  ASSERT_EQ(points.size(), 10u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(glm::length(points[i]), strength * (1.0f - i / 10.0f), 1e-3f);
    if (i > 0) {
      const float c = glm::dot(glm::normalize(points[i]), -glm::normalize(points[i - 1]));
      EXPECT_GE(c, std::cos(glm::radians(randomness)) - 1e-4f);
    }
  }
  EXPECT_EQ(points[9], glm::vec3(0));
}

TEST_F(TweenTest, ShakeRepeatsWithTheSameSeedAndSnaps) {
  auto run = [&](uint64_t seed) {
    eng::Random::Seed(seed);
    o->SetLocalPosition({0.4f, 0, 0});
    Tweens::ShakePosition(o, 0.5f, 3.0f, 10, 90, true, false);
    return ShakeTrail(o, 0.5f - kFrame, kFrame);
  };
  const auto a = run(11);
  const auto b = run(11);
  EXPECT_EQ(a, b);
  for (const glm::vec3& p : a) EXPECT_EQ(p, glm::round(p));
  Tweens::Update(kFrame);
  EXPECT_EQ(o->LocalPosition(), glm::vec3(0.4f, 0, 0));  // the unsnapped start
  EXPECT_NE(run(12), a);
}

}  // namespace
