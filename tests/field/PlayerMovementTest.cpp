// Touch steering on a fixture built in code: a camera high above a flat ground collider looking
// straight down, and a steered object above the ground, run through the game's own frame
// function with the pointer fed in as a finger.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/app/Frame.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "field/PlayerMovement.h"
#include "game/GameTypes.h"

namespace {

// A finger that goes down at a point and stays down until lifted; the real frame time and the
// time scale can be set so that a test can show they do not matter.
struct FingerFeed : eng::FrameFeed {
  std::optional<glm::vec2> pressAt;  // goes down in the next frame
  bool lift = false;                 // comes up in the next frame
  float seconds = eng::kHeadlessFrame;
  bool FeedInput() override {
    if (pressAt) eng::Input::FeedPointerDown(*pressAt);
    if (lift) eng::Input::FeedPointerUp(eng::Input::PointerPosition());
    pressAt.reset();
    lift = false;
    return true;
  }
  std::optional<float> RealSeconds() override { return seconds; }
};

class TouchSteering : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    eng::Time::Reset();
    eng::Input::Reset();
    eng::Physics::Clear();
    eng::Screen::SetSize(720, 1280);
    eng::Screen::SetResolution(0, 0, false);
    scene_ = std::make_unique<eng::Scene>("SteeringFixture");
    eng::Scene::SetCurrent(scene_.get());
    eng::Object* cam = scene_->CreateObject("Main Camera");
    cam->SetPosition({0.0f, 20.0f, 0.0f});
    cam->SetLocalEulerAngles({90.0f, 0.0f, 0.0f});  // looking down, +z up the screen
    camera_ = cam->AddComponent<eng::Camera>();
    eng::Object* ground = scene_->CreateObject("Ground");  // top face at y = 0, x and z in -10..10
    ground->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<eng::BoxCollider>()->SetSize({20.0f, 1.0f, 20.0f});
    steered_ = scene_->CreateObject("Steered");
    steered_->SetPosition({0.0f, 1.0f, 0.0f});
    move_ = steered_->AddComponent<PlayerMovement>();
    Frame();  // starts everything; no finger yet
  }
  void TearDown() override {
    eng::Scene::SetCurrent(nullptr);
    scene_.reset();
    eng::Physics::Clear();
    eng::Input::Reset();
    eng::Time::Reset();
  }

  void Frame() { eng::RunFrame(feed_); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The screen pixel over a point of the ground.
  glm::vec2 Over(float x, float z) const {
    const glm::vec3 s = camera_->WorldToScreenPoint({x, 0.0f, z});
    return {s.x, s.y};
  }
  glm::vec3 Pos() const { return steered_->Position(); }

  std::unique_ptr<eng::Scene> scene_;
  eng::Camera* camera_ = nullptr;
  eng::Object* steered_ = nullptr;
  PlayerMovement* move_ = nullptr;
  FingerFeed feed_;
};

TEST_F(TouchSteering, HeldFingerPullsSidewaysAtMostDampingAFrameAndStopsUnderIt) {
  move_->Damping = 0.3f;
  feed_.pressAt = Over(2.0f, 0.0f);
  Frame();
  EXPECT_NEAR(Pos().x, 0.3f, 1e-4f);
  Frames(3);
  EXPECT_NEAR(Pos().x, 1.2f, 1e-4f);
  Frames(20);  // more steps than the 2 units need, the last one short: no overshoot
  EXPECT_NEAR(Pos().x, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(Pos().y, 1.0f) << "the height is its own, not the hit point's";
  EXPECT_FLOAT_EQ(Pos().z, 0.0f);

  // The other way, and a finger moved while held is followed.
  eng::Input::FeedPointerMove(Over(-3.0f, 0.0f));
  Frames(4);
  EXPECT_NEAR(Pos().x, 0.8f, 1e-4f);

  // Lifted: it stays where it is.
  feed_.lift = true;
  Frames(10);
  EXPECT_NEAR(Pos().x, 0.8f, 1e-4f);
}

TEST_F(TouchSteering, AFingerOffTheGroundOrNoFingerLeavesTheSidewaysPosition) {
  Frames(5);
  EXPECT_FLOAT_EQ(Pos().x, 0.0f) << "no finger";
  feed_.pressAt = Over(15.0f, 0.0f);  // beside the ground: the ray hits nothing
  Frames(5);
  EXPECT_FLOAT_EQ(Pos().x, 0.0f) << "finger over nothing";
}

TEST_F(TouchSteering, ForwardStepIsTheClampedFactorEveryFrameWhateverTheFrameTime) {
  struct Case {
    float speed;
    float seconds;  // real frame time
    float scale;    // time scale
    float perFrame;
  };
  constexpr float kF = eng::kHeadlessFrame;
  const Case cases[] = {
      {0.1f, kF, 1.0f, 0.1f},
      {0.1f, 0.05f, 1.0f, 0.1f},  // a slow frame moves no further
      {0.1f, kF, 0.3f, 0.1f},     // nor does a slowed clock
      {0.0f, kF, 1.0f, 0.0f},
      {2.5f, kF, 1.0f, 1.0f},   // clamped to 1
      {-0.5f, kF, 1.0f, 0.0f},  // clamped to 0: never backwards
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << c.seconds << " s, scale " << c.scale);
    steered_->SetPosition({0.0f, 1.0f, 0.0f});
    move_->SpeedOfTheBall = c.speed;
    feed_.seconds = c.seconds;
    eng::Time::SetTimeScale(c.scale);
    Frames(6);
    EXPECT_NEAR(Pos().z, 6.0f * c.perFrame, 1e-4f);
    EXPECT_FLOAT_EQ(Pos().x, 0.0f);
  }
}

TEST_F(TouchSteering, SteersAndAdvancesInTheSameFrame) {
  move_->SpeedOfTheBall = 0.5f;
  move_->Damping = 0.2f;
  feed_.pressAt = Over(-1.0f, 0.0f);
  Frames(3);
  EXPECT_NEAR(Pos().x, -0.6f, 1e-4f);
  EXPECT_NEAR(Pos().z, 1.5f, 1e-4f);
}

}  // namespace
