// Transforms through a parent chain, re-parenting, the Euler helpers and pose versions. Expected
// values are worked out by hand from the axis conventions (+x right, +y up, +z forward; a turn of
// +90 about y takes +z to +x), not by repeating the engine's matrix code.
#include <cmath>
#include <ostream>

#include <glm/gtc/matrix_access.hpp>
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace glm {
// Readable test names for the angle tables.
void PrintTo(const vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace glm

namespace {

using eng::EulerFromQuat;
using eng::QuatFromEuler;

constexpr float kEps = 1e-4f;

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps) << "x";
  EXPECT_NEAR(actual.y, expected.y, eps) << "y";
  EXPECT_NEAR(actual.z, expected.z, eps) << "z";
}

// Same rotation (q and -q are the same turn).
void ExpectSameRotation(const glm::quat& a, const glm::quat& b, float eps = kEps) {
  EXPECT_NEAR(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f, eps);
}

void ExpectSameMatrix(const glm::mat4& a, const glm::mat4& b, float eps = kEps) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], eps) << "column " << c << " row " << r;
}

// A: at (10,0,0), turned 90 about y, scaled (1,1,2).
// B: child of A at local (0,0,1), turned 90 about z, scaled (3,1,1).
// C: child of B at local (1,0,0).
class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = scene.CreateObject("A");
    b = scene.CreateObject("B", a);
    c = scene.CreateObject("C", b);
    a->SetLocalPosition({10, 0, 0});
    a->SetLocalEulerAngles({0, 90, 0});
    a->SetLocalScale({1, 1, 2});
    b->SetLocalPosition({0, 0, 1});
    b->SetLocalEulerAngles({0, 0, 90});
    b->SetLocalScale({3, 1, 1});
    c->SetLocalPosition({1, 0, 0});
  }
  eng::Scene scene{"chain"};
  eng::Object* a = nullptr;
  eng::Object* b = nullptr;
  eng::Object* c = nullptr;
};

TEST_F(ChainTest, WorldPoseThroughThreeLevels) {
  // B: (0,0,1) scaled by A to (0,0,2), turned to (2,0,0), moved to (12,0,0).
  ExpectVec(b->Position(), {12, 0, 0});
  // C: (1,0,0) scaled by B to (3,0,0), turned about z to (0,3,0), moved to (0,3,1);
  // scaled by A to (0,3,2), turned about y to (2,3,0), moved to (12,3,0).
  ExpectVec(c->Position(), {12, 3, 0});
  ExpectVec(c->LossyScale(), {3, 1, 2});
  // Axes of C: z-turn then y-turn.
  ExpectVec(c->Right(), {0, 1, 0});
  ExpectVec(c->Up(), {0, 0, 1});
  ExpectVec(c->Forward(), {1, 0, 0});
  ExpectVec(a->Forward(), {1, 0, 0});
  ExpectVec(a->Right(), {0, 0, -1});
  // Local values are untouched by the parents.
  ExpectVec(c->LocalPosition(), {1, 0, 0});
  ExpectVec(glm::vec3(c->LocalToWorld() * glm::vec4(0, 0, 0, 1)), {12, 3, 0});
  ExpectVec(glm::vec3(c->WorldToLocal() * glm::vec4(12, 3, 0, 1)), {0, 0, 0});
}

TEST_F(ChainTest, WorldSettersRoundTrip) {
  c->SetPosition({1, 2, 3});
  ExpectVec(c->Position(), {1, 2, 3});
  const glm::quat q = QuatFromEuler({20, 40, 60});
  c->SetRotation(q);
  ExpectSameRotation(c->Rotation(), q);
  ExpectVec(c->Position(), {1, 2, 3});  // turning does not move it
  c->SetEulerAngles({0, 0, 0});
  ExpectVec(c->Forward(), {0, 0, 1});
  ExpectVec(c->Right(), {1, 0, 0});
  c->SetPositionAndRotation({-4, 0, 5}, QuatFromEuler({0, 180, 0}));
  ExpectVec(c->Position(), {-4, 0, 5});
  ExpectVec(c->Forward(), {0, 0, -1});
}

TEST_F(ChainTest, SetParentKeepsTheWorldPose) {
  const glm::mat4 before = c->LocalToWorld();

  c->SetParent(nullptr);
  EXPECT_EQ(c->Parent(), nullptr);
  EXPECT_EQ(scene.Find("C"), c);
  EXPECT_EQ(b->ChildCount(), 0);
  ExpectSameMatrix(c->LocalToWorld(), before);
  ExpectVec(c->LocalPosition(), {12, 3, 0});
  ExpectVec(c->LocalScale(), {3, 1, 2});

  // Under a parent that is turned, moved and uniformly scaled the whole pose still holds.
  eng::Object* d = scene.CreateObject("D");
  d->SetLocalPosition({-5, 2, 7});
  d->SetLocalEulerAngles({90, 0, 30});
  d->SetLocalScale({2, 2, 2});
  c->SetParent(d);
  EXPECT_EQ(c->Parent(), d);
  EXPECT_EQ(scene.Find("D/C"), c);
  ExpectSameMatrix(c->LocalToWorld(), before);

  // And back under the non-uniform chain it came from.
  c->SetParent(b);
  ExpectSameMatrix(c->LocalToWorld(), before);
  ExpectVec(c->LocalPosition(), {1, 0, 0});
  ExpectVec(c->LocalScale(), {1, 1, 1});
}

TEST_F(ChainTest, SetParentWithoutKeepingWorldKeepsLocal) {
  c->SetParent(nullptr, false);
  ExpectVec(c->LocalPosition(), {1, 0, 0});
  ExpectVec(c->Position(), {1, 0, 0});
  ExpectVec(c->LossyScale(), {1, 1, 1});
}

TEST_F(ChainTest, SetParentRefusesLoops) {
  a->SetParent(c);  // c is below a
  EXPECT_EQ(a->Parent(), nullptr);
  a->SetParent(a);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(c->Path(), "A/B/C");
}

TEST_F(ChainTest, PoseVersionFollowsAncestors) {
  uint64_t v = c->PoseVersion();
  EXPECT_EQ(c->PoseVersion(), v) << "reading must not change it";

  auto changes = [&](const char* what) {
    const uint64_t now = c->PoseVersion();
    EXPECT_NE(now, v) << what;
    v = now;
  };
  a->SetLocalPosition({0, 1, 0});
  changes("grandparent moved");
  b->SetLocalRotation(QuatFromEuler({0, 10, 0}));
  changes("parent turned");
  a->SetLocalScale({1, 1, 1});
  changes("grandparent scaled");
  c->SetPosition({0, 0, 0});
  changes("itself moved");
  c->SetParent(a);
  changes("re-parented");

  eng::Object* sibling = scene.CreateObject("S", a);
  eng::Object* child = scene.CreateObject("K", c);
  v = c->PoseVersion();
  sibling->SetLocalPosition({5, 5, 5});
  child->SetLocalPosition({5, 5, 5});
  EXPECT_EQ(c->PoseVersion(), v) << "a sibling or a child moving is not C's business";
  EXPECT_NE(child->PoseVersion(), v);
}

TEST(EulerTest, AppliesZThenXThenY) {
  // x +90 pitches forward down; then y +90 leaves a vertical vector alone.
  ExpectVec(QuatFromEuler({90, 90, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
  // z +90 takes right to up; x +90 then takes up to forward.
  ExpectVec(QuatFromEuler({90, 0, 90}) * glm::vec3(1, 0, 0), {0, 0, 1});
  ExpectVec(QuatFromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
  ExpectVec(QuatFromEuler({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
}

TEST(EulerTest, NegativeZBanksAboutForward) {
  eng::Scene scene("bank");
  eng::Object* o = scene.CreateObject("O");
  o->SetEulerAngles({0, 0, -10});
  const float c = std::cos(glm::radians(10.0f)), s = std::sin(glm::radians(10.0f));
  ExpectVec(o->Right(), {c, -s, 0});
  ExpectVec(o->Up(), {s, c, 0});
  ExpectVec(o->Forward(), {0, 0, 1});
  ExpectVec(o->EulerAngles(), {0, 0, 350}, 1e-3f);
}

// Angles that EulerFromQuat gives back as written: x in [0, 90] or [270, 360), y and z in [0, 360).
class EulerRoundTrip : public ::testing::TestWithParam<glm::vec3> {};

TEST_P(EulerRoundTrip, GivesTheSameAngles) {
  const glm::vec3 e = GetParam();
  const glm::vec3 back = EulerFromQuat(QuatFromEuler(e));
  ExpectVec(back, e, 0.01f);
  ExpectSameRotation(QuatFromEuler(back), QuatFromEuler(e), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, EulerRoundTrip,
                         ::testing::Values(glm::vec3(0, 0, 0), glm::vec3(30, 0, 0), glm::vec3(0, 45, 0),
                                           glm::vec3(0, 0, 60), glm::vec3(10, 20, 30), glm::vec3(350, 10, 5),
                                           glm::vec3(45, 270, 180), glm::vec3(300, 359, 1), glm::vec3(0, 0, 350),
                                           glm::vec3(85, 30, 20), glm::vec3(89.5f, 30, 20),
                                           glm::vec3(270.5f, 200, 100), glm::vec3(89.95f, 10, 0),
                                           glm::vec3(90, 30, 0), glm::vec3(270, 120, 0)));

// Angles outside that range come back as other angles of the same rotation.
class EulerSameRotation : public ::testing::TestWithParam<glm::vec3> {};

TEST_P(EulerSameRotation, GivesAnEquivalentRotation) {
  const glm::vec3 e = GetParam();
  const glm::vec3 back = EulerFromQuat(QuatFromEuler(e));
  ExpectSameRotation(QuatFromEuler(back), QuatFromEuler(e), 1e-5f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(back[i], 0.0f);
    EXPECT_LT(back[i], 360.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EulerSameRotation,
                         ::testing::Values(glm::vec3(120, 0, 0), glm::vec3(-30, -45, -60), glm::vec3(720, 400, -400),
                                           glm::vec3(90, 30, 20), glm::vec3(-90, 10, 40), glm::vec3(180, 180, 180),
                                           glm::vec3(91, 5, 5)));

}  // namespace
