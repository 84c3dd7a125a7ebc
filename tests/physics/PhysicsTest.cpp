// Physics as a timeline: a fixture that steps simulated time and a listener component that
// records every contact and trigger event it is handed.
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace {

using namespace eng;

struct Recorded {
  std::string kind;   // "collision", "enter", "exit"
  std::string other;  // the other object's name
  std::string layer;  // the other object's layer
  bool operator==(const Recorded&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Recorded& r) {
  return os << r.kind << ":" << r.other << "@" << r.layer;
}

class Listener : public Component {
  ENG_COMPONENT(Listener)
 public:
  std::vector<Recorded> events;
  bool destroyOtherOnEnter = false;
  bool stopOnCollision = false;

  void OnCollisionEnter(const Contact& c) override {
    Record("collision", c);
    // What the ball does on a crash: it stops where it is.
    if (stopOnCollision) GetObject().GetComponent<Rigidbody>()->SetVelocity(glm::vec3(0.0f));
  }
  void OnTriggerEnter(const Contact& c) override {
    Record("enter", c);
    if (destroyOtherOnEnter) GetObject().GetScene().DestroyImmediate(c.other);
  }
  void OnTriggerExit(const Contact& c) override { Record("exit", c); }
  void OnCollisionExit(const Contact& c) override { Record("collision-exit", c); }

 private:
  void Record(const char* kind, const Contact& c) {
    ASSERT_NE(c.other, nullptr);
    ASSERT_NE(c.otherCollider, nullptr);
    EXPECT_EQ(&c.otherCollider->GetObject(), c.other);
    events.push_back({kind, c.other->Name(), c.other->LayerName()});
  }
};

void Listener::Reflect(TypeBuilder<Listener>&) {}
ENG_DEFINE_COMPONENT(Listener, "PhysicsTestListener")

constexpr float kStep = Physics::kFixedStep;

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPhysicsComponents();
    Layers::Declare({"Ball", "Coll", "BigColl", "JumpTrigger", "Coin"});
    Physics::Clear();
    scene_ = std::make_unique<Scene>("PhysicsTest");
    Scene::SetCurrent(scene_.get());
  }
  void TearDown() override {
    scene_.reset();
    EXPECT_EQ(Physics::BodyCount(), 0) << "destroying the scene must take every body out";
    Physics::Clear();
  }

  /// Runs n fixed steps of game time, ending each like a frame.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      Physics::Step(kStep);
      scene_->EndOfFrame();
    }
  }

  Object* Make(const std::string& name, const glm::vec3& pos, const std::string& layer = "Default",
               Object* parent = nullptr) {
    Object* o = scene_->CreateObject(name, parent);
    o->SetPosition(pos);
    const auto id = Layers::Find(layer);
    EXPECT_TRUE(id) << "the fixture declares no layer '" << layer << "'";
    o->SetLayer(id.value_or(LayerId{}));
    return o;
  }
  Object* Box(const std::string& name, const glm::vec3& pos, const glm::vec3& size, const std::string& layer,
              bool trigger = false, Object* parent = nullptr) {
    Object* o = Make(name, pos, layer, parent);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    return o;
  }
  /// A dynamic sphere that floats (no gravity) and never turns, like the ball in play.
  Object* Ball(const std::string& name, const glm::vec3& pos, float radius = 0.5f) {
    Object* o = Make(name, pos, "Ball");
    o->AddComponent<SphereCollider>()->SetRadius(radius);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetFreezeRotation(true);
    return o;
  }
  static Listener* Listen(Object* o) { return o->AddComponent<Listener>(); }

  std::unique_ptr<Scene> scene_;
};

TEST_F(PhysicsTest, ContinuousForceActsOverExactlyOneStep) {
  Object* ball = Ball("Ball", {0, 0, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetMass(2.0f);
  rb->SetVelocity({5, 0, 0});

  // The throw: stop, then push along +x with 180 N.
  rb->SetVelocity(glm::vec3(0.0f));
  rb->AddForce({180, 0, 0});
  Physics::Step(kStep * 0.5f);  // no step due yet: the force waits for the next one
  EXPECT_EQ(rb->Velocity(), glm::vec3(0.0f));
  Physics::Step(kStep * 0.5f);
  EXPECT_NEAR(rb->Velocity().x, 180.0f * kStep / 2.0f, 1e-5f);
  Steps(3);
  EXPECT_NEAR(rb->Velocity().x, 180.0f * kStep / 2.0f, 1e-5f) << "the force must not carry over";
  EXPECT_NEAR(ball->Position().x, 4 * 1.8f * kStep, 1e-4f) << "the body writes its pose back";
  EXPECT_FLOAT_EQ(rb->Velocity().y, 0.0f);

  // Forces added before one step add up.
  rb->AddForce({-90, 0, 0});
  rb->AddForce({-90, 0, 0});
  Steps(1);
  EXPECT_NEAR(rb->Velocity().x, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, GravityIsSwitchedPerBodyAtRunTime) {
  Object* falling = Ball("Falling", {0, 10, 0});
  Object* floating = Ball("Floating", {5, 10, 0});
  auto* fall = falling->GetComponent<Rigidbody>();
  auto* flt = floating->GetComponent<Rigidbody>();
  fall->SetUseGravity(true);

  Steps(10);
  EXPECT_NEAR(fall->Velocity().y, -9.81f * 10 * kStep, 1e-4f);
  EXPECT_LT(falling->Position().y, 10.0f);
  EXPECT_EQ(flt->Velocity(), glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(floating->Position().y, 10.0f);

  // A crash in mid-air switches gravity on; the reset switches it off and stops the body.
  flt->SetUseGravity(true);
  Steps(1);
  EXPECT_NEAR(flt->Velocity().y, -9.81f * kStep, 1e-5f);
  flt->SetUseGravity(false);
  flt->SetVelocity(glm::vec3(0.0f));
  flt->SetAngularVelocity(glm::vec3(0.0f));
  floating->SetPosition({0, -0.182f, -6.52f});
  Steps(5);
  EXPECT_EQ(flt->Velocity(), glm::vec3(0.0f));
  EXPECT_NEAR(glm::distance(floating->Position(), glm::vec3(0, -0.182f, -6.52f)), 0.0f, 1e-6f)
      << "a pose set by code must win over the body's";

  // Re-adding a body (a settings change) must keep gravity off.
  flt->SetMass(3.0f);
  Steps(5);
  EXPECT_EQ(flt->Velocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsTest, BoxOnTurningParentHitsBallOnce) {
  // The drum turns about world x; its box starts level with the axis and swings up into the
  // ball, which waits 30 degrees further round. The box is a follower: only its parent is moved, by code, every step.
  Object* drum = Make("Cylinder", {0, 0, 0});
  Object* box = Box("Box", {0, 0, 0}, {1, 1, 1}, "Coll", false, drum);
  box->SetLocalPosition({0, 0, -5});
  Object* ball = Ball("Ball", {0, 5 * std::sin(glm::radians(30.0f)), -5 * std::cos(glm::radians(30.0f))});
  Listener* onBall = Listen(ball);
  onBall->stopOnCollision = true;
  Listener* onBox = Listen(box);

  float angle = 0.0f;
  float hitAt = -1.0f;
  for (int i = 0; i < 40; ++i) {
    angle += 1.0f;  // degrees per step; the box moves about 4 m/s
    drum->SetLocalRotation(glm::angleAxis(glm::radians(angle), glm::vec3(1, 0, 0)));
    Steps(1);
    if (hitAt < 0.0f && !onBall->events.empty()) hitAt = angle;
  }
  const std::vector<Recorded> ballSaw{{"collision", "Box", "Coll"}};
  const std::vector<Recorded> boxSaw{{"collision", "Ball", "Ball"}};
  EXPECT_EQ(onBall->events, ballSaw);
  EXPECT_EQ(onBox->events, boxSaw);
  // Centres 1 apart (half box + radius) along the rim of radius 5: about 11.5 degrees short
  // of the ball. A box lagging its parent would hit later.
  EXPECT_NEAR(hitAt, 30.0f - glm::degrees(1.0f / 5.0f), 1.5f);
}

TEST_F(PhysicsTest, ContactBeginsWhereverTheSolverPushesAndEndsOnce) {
  // A ball thrown at 6 m/s (0.12 a step) at an obstacle, from a table of starting gaps: head
  // on, each phase of a step; glancing, its path clipping an edge by a little (the solver turns
  // it aside within the contact margin and the two need never overlap); and a near miss, past
  // the face 1 cm away, which the solver leaves alone.
  struct Case {
    const char* name;
    glm::vec3 start;
    glm::vec3 velocity;
    bool touches;
    bool backOff;  // stopped at the obstacle, it is sent back the way it came
  };
  const std::vector<Case> cases = {
      {"head on", {-2.0f, 0, 0}, {6, 0, 0}, true, true},
      {"head on, +0.03", {-2.03f, 0, 0}, {6, 0, 0}, true, true},
      {"head on, +0.06", {-2.06f, 0, 0}, {6, 0, 0}, true, true},
      {"head on, +0.09", {-2.09f, 0, 0}, {6, 0, 0}, true, true},
      {"glancing an edge", {-2.0f, 0, 0.79f}, {6, 0, 0}, true, false},
      {"glancing a corner", {-2.0f, 0.7f, 0.7f}, {6, 0, 0}, true, false},
      {"glancing, slanted", {-2.0f, 0, 1.2f}, {6, 0, -1.2f}, true, false},
      {"near miss", {-2.0f, 0, 0.81f}, {6, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();  // a fresh scene per case
    SetUp();
    Object* ball = Ball("Ball", c.start, 0.3f);
    auto* rb = ball->GetComponent<Rigidbody>();
    Listener* onBall = Listen(ball);
    Box("Obstacle", {0, 0, 0}, {1, 1, 1}, "Coll");
    rb->SetVelocity(c.velocity);
    bool deflected = false;
    for (int i = 0; i < 60; ++i) {
      Steps(1);
      if (i < 30) deflected = deflected || glm::distance(rb->Velocity(), c.velocity) > 1e-3f;
      if (i == 30 && c.backOff) rb->SetVelocity({-6, 0, 0});
    }
    const std::vector<Recorded> touched{{"collision", "Obstacle", "Coll"}, {"collision-exit", "Obstacle", "Coll"}};
    EXPECT_EQ(onBall->events, c.touches ? touched : std::vector<Recorded>{});
    EXPECT_EQ(deflected, c.touches) << "an event for every push, and no push without one";
  }
}

TEST_F(PhysicsTest, BoxMovedByCodeEntersAndLeavesStaticZone) {
  Object* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, "Default", true);
  Object* box = Box("Box", {-5, 0, 0}, {1, 1, 1}, "BigColl");
  Listener* onZone = Listen(zone);
  Listener* onBox = Listen(box);

  std::vector<float> enteredAt, leftAt;
  for (float x = -5.0f; x <= 5.0f; x += 0.25f) {
    box->SetPosition({x, 0, 0});
    const size_t before = onZone->events.size();
    Steps(1);
    for (size_t i = before; i < onZone->events.size(); ++i)
      (onZone->events[i].kind == "enter" ? enteredAt : leftAt).push_back(x);
  }
  const std::vector<Recorded> zoneSaw{{"enter", "Box", "BigColl"}, {"exit", "Box", "BigColl"}};
  const std::vector<Recorded> boxSaw{{"enter", "Zone", "Default"}, {"exit", "Zone", "Default"}};
  EXPECT_EQ(onZone->events, zoneSaw);
  EXPECT_EQ(onBox->events, boxSaw);
  ASSERT_EQ(enteredAt.size(), 1u);
  ASSERT_EQ(leftAt.size(), 1u);
  EXPECT_NEAR(enteredAt[0], -1.5f, 0.26f);  // half widths 1 + 0.5
  EXPECT_NEAR(leftAt[0], 1.5f, 0.26f);
}

// A shape's center moves with its object's rotation and scale, on a follower and on a body alike.
TEST_F(PhysicsTest, OffCenterShapesMeetWhereTheyStand) {
  struct Case {
    const char* what;
    glm::vec3 zoneEuler, zoneScale, zoneCenter, ballCenter;
    float enter, leave;  // the ball's x
  };
  const Case cases[] = {
      {"turned zone", {0, 90, 0}, {1, 1, 1}, {0, 0, 3}, {0, 0, 0}, 2.0f, 4.0f},
      {"scaled zone", {0, 0, 0}, {2, 2, 2}, {1.5f, 0, 0}, {0, 0, 0}, 1.5f, 4.5f},
      {"off-center ball", {0, 0, 0}, {1, 1, 1}, {3, 0, 0}, {-1, 0, 0}, 3.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Physics::Clear();
    scene_ = std::make_unique<Scene>("PhysicsTest");
    Scene::SetCurrent(scene_.get());
    Object* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, "Default", true);
    zone->SetEulerAngles(c.zoneEuler);
    zone->SetLocalScale(c.zoneScale);
    zone->GetComponent<BoxCollider>()->SetCenter(c.zoneCenter);
    Object* ball = Ball("Ball", {-2, 0, 0});
    ball->GetComponent<SphereCollider>()->SetCenter(c.ballCenter);
    Listener* onBall = Listen(ball);
    std::vector<float> enteredAt, leftAt;
    for (float x = -2.0f; x <= 8.0f; x += 0.25f) {
      ball->SetPosition({x, 0, 0});
      const size_t before = onBall->events.size();
      Steps(1);
      for (size_t i = before; i < onBall->events.size(); ++i)
        (onBall->events[i].kind == "enter" ? enteredAt : leftAt).push_back(x);
    }
    ASSERT_EQ(enteredAt.size(), 1u);
    ASSERT_EQ(leftAt.size(), 1u);
    EXPECT_NEAR(enteredAt[0], c.enter, 0.26f);
    EXPECT_NEAR(leftAt[0], c.leave, 0.26f);
  }
}

TEST_F(PhysicsTest, DisabledOrDestroyedWhileInsideLeavesQuietly) {
  Object* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, "Default", true);
  Listener* onZone = Listen(zone);
  Object* coin = Box("Coin", {0, 0, 0}, {1, 1, 1}, "Coin");
  Object* jump = Box("Jump", {1, 0, 0}, {1, 1, 1}, "JumpTrigger");
  Steps(1);
  ASSERT_EQ(onZone->events.size(), 2u);

  coin->SetActive(false);
  scene_->DestroyImmediate(jump);
  Steps(3);
  EXPECT_EQ(onZone->events.size(), 2u) << "no exit for a disabled or destroyed object";
  EXPECT_EQ(Physics::BodyCount(), 1);

  coin->SetActive(true);
  Steps(1);
  ASSERT_EQ(onZone->events.size(), 3u);
  EXPECT_EQ(onZone->events.back(), (Recorded{"enter", "Coin", "Coin"})) << "switched on again, it enters anew";
}

TEST_F(PhysicsTest, ObjectDestroyedByAnEarlierEventIsSkipped) {
  Object* first = Box("First", {0, 0, 0}, {2, 2, 2}, "Default", true);
  Object* second = Box("Second", {0, 0, 0}, {2, 2, 2}, "Default", true);
  Listener* onFirst = Listen(first);
  Listener* onSecond = Listen(second);
  // Both zones see the coin arrive in the same step; the first removes it at once.
  Object* coin = Box("Coin", {10, 0, 0}, {1, 1, 1}, "Coin");
  Steps(1);
  onFirst->destroyOtherOnEnter = true;
  coin->SetPosition({0, 0, 0});
  Steps(2);
  ASSERT_EQ(onFirst->events.size(), 2u);  // the other zone, then the coin
  EXPECT_EQ(onFirst->events[1], (Recorded{"enter", "Coin", "Coin"}));
  ASSERT_EQ(onSecond->events.size(), 1u);
  EXPECT_EQ(onSecond->events[0].other, "First");
}

TEST_F(PhysicsTest, TriggerFlagSwitchesContactsToTriggerEvents) {
  // The shield: while the ball is a trigger it passes through an obstacle and only reports
  // entering and leaving it; solid again, the same obstacle stops it.
  Object* ball = Ball("Ball", {-5, 0, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  auto* collider = ball->GetComponent<SphereCollider>();
  Listener* onBall = Listen(ball);
  onBall->stopOnCollision = true;
  Box("Obstacle", {0, 0, 0}, {1, 1, 1}, "Coll");
  Box("Coin", {-3, 0, 0}, {0.5f, 0.5f, 0.5f}, "Coin", true);

  collider->SetTrigger(true);
  rb->SetVelocity({5, 0, 0});
  Steps(100);
  EXPECT_GT(ball->Position().x, 2.0f) << "a trigger passes through";
  const std::vector<Recorded> shielded{{"enter", "Coin", "Coin"},
                                       {"exit", "Coin", "Coin"},
                                       {"enter", "Obstacle", "Coll"},
                                       {"exit", "Obstacle", "Coll"}};
  EXPECT_EQ(onBall->events, shielded);

  onBall->events.clear();
  collider->SetTrigger(false);
  rb->SetVelocity({-5, 0, 0});
  Steps(60);
  const std::vector<Recorded> solid{{"collision", "Obstacle", "Coll"}};
  EXPECT_EQ(onBall->events, solid) << "the ball stops at the obstacle and never reaches the coin";
  EXPECT_GT(ball->Position().x, 0.9f);

  // Switched while overlapping: the trigger overlap ends and a contact begins.
  collider->SetTrigger(true);
  ball->SetPosition({0, 0, 0});
  Steps(1);
  onBall->events.clear();
  collider->SetTrigger(false);
  Steps(1);
  const std::vector<Recorded> flipped{{"exit", "Obstacle", "Coll"}, {"collision", "Obstacle", "Coll"}};
  EXPECT_EQ(onBall->events, flipped);
}

TEST_F(PhysicsTest, RaycastFindsClosestHitAtCurrentPoseAndScale) {
  Object* drum = Make("Cylinder", {0, 0, 0});
  Object* box = Box("Box", {0, 0, 0}, {1, 1, 1}, "Coll", false, drum);
  box->SetLocalPosition({0, 0, 5});
  Box("Trigger", {0, 3, 5}, {1, 1, 1}, "JumpTrigger", true);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 5}, {0, -2, 0}, hit));
  EXPECT_EQ(hit.object->Name(), "Trigger") << "triggers are hit unless told otherwise";
  ASSERT_TRUE(Physics::Raycast({0, 10, 5}, {0, -1, 0}, 100.0f, hit, false));
  EXPECT_EQ(hit.object, box);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  EXPECT_NEAR(glm::distance(hit.point, glm::vec3(0, 0.5f, 5)), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(hit.normal, glm::vec3(0, 1, 0)), 0.0f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({0, 10, 5}, {0, -1, 0}, 9.0f, hit, false)) << "too short";
  EXPECT_FALSE(Physics::Raycast({0, 10, 5}, {0, 1, 0}, hit)) << "pointing away";

  // The drum turns a quarter and doubles in size, which carries the box up to (0, 10, 0):
  // the ray sees both without waiting for a step.
  drum->SetLocalRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
  drum->SetLocalScale(glm::vec3(2.0f));
  const glm::vec3 centre = box->Position();
  EXPECT_NEAR(glm::distance(centre, glm::vec3(0, 10, 0)), 0.0f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast(centre + glm::vec3(0, 0, -10), {0, 0, 1}, hit));
  EXPECT_EQ(hit.object, box);
  EXPECT_NEAR(hit.distance, 9.0f, 1e-3f) << "a unit box scaled by 2 reaches 1 from its centre";
}

TEST_F(PhysicsTest, BodiesJoinAndLeaveWithTheirComponents) {
  Object* ball = Ball("Ball", {0, 0, 0});
  Box("A", {3, 0, 0}, {1, 1, 1}, "Coll");
  Object* b = Box("B", {6, 0, 0}, {1, 1, 1}, "Coll");
  Make("Bare", {9, 0, 0})->AddComponent<Rigidbody>();
  EXPECT_EQ(Physics::BodyCount(), 4);
  EXPECT_NE(ball->GetComponent<SphereCollider>()->AttachedRigidbody(), nullptr);

  b->SetActive(false);
  EXPECT_EQ(Physics::BodyCount(), 3);

  // With its Rigidbody off, the ball's collider stays in the world as a follower.
  auto* ballBody = ball->GetComponent<Rigidbody>();
  ballBody->SetEnabled(false);
  EXPECT_EQ(Physics::BodyCount(), 3);
  EXPECT_EQ(ball->GetComponent<SphereCollider>()->AttachedRigidbody(), nullptr);
  ballBody->SetEnabled(true);
  EXPECT_EQ(ball->GetComponent<SphereCollider>()->AttachedRigidbody(), ballBody);

  // A Rigidbody added later carries the collider already there: B now falls.
  b->SetActive(true);
  auto* rb = b->AddComponent<Rigidbody>();
  EXPECT_EQ(Physics::BodyCount(), 4);
  EXPECT_EQ(b->GetComponent<BoxCollider>()->AttachedRigidbody(), rb);
  Steps(5);
  EXPECT_LT(b->Position().y, 0.0f);

  Physics::Clear();
  EXPECT_EQ(Physics::BodyCount(), 0);
}

TEST_F(PhysicsTest, ReflectedNamesReachTheBody) {
  Object* ball = Ball("Ball", {0, 0, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  const TypeInfo& type = Rigidbody::StaticType();
  const FieldInfo* velocity = type.FindField("velocity");
  ASSERT_NE(velocity, nullptr);
  ASSERT_TRUE(velocity->set(*rb, -1, glm::vec3(1, 2, 3)));
  EXPECT_EQ(rb->Velocity(), glm::vec3(1, 2, 3));
  for (const char* name : {"mass", "drag", "useGravity", "isKinematic", "freezeRotation", "angularVelocity"})
    EXPECT_NE(type.FindField(name), nullptr) << name;
  const FieldInfo* trigger = SphereCollider::StaticType().FindField("isTrigger");
  ASSERT_NE(trigger, nullptr);
  ASSERT_TRUE(trigger->set(*ball->GetComponent<SphereCollider>(), -1, true));
  EXPECT_TRUE(ball->GetComponent<SphereCollider>()->IsTrigger());
  EXPECT_NE(BoxCollider::StaticType().FindField("size"), nullptr);
  EXPECT_NE(TypeRegistry::Find("CylinderCollider"), nullptr);
}

}  // namespace

// --- Drawing between steps ---

// A thrown ball over frames of 1/60 s at a time scale: its simulated x stands still in the
// frames without a step, the x it is drawn at moves every frame, and the draw leaves the
// simulation exactly as it would have been.
TEST_F(PhysicsTest, BodiesAreDrawnBetweenStepsAndTheSimulationNeverSeesIt) {
  for (const float scale : {1.0f, 0.3f}) {
    SCOPED_TRACE(scale);
    Physics::Clear();
    Object* ball = Ball("Ball", {0, 0, 0});
    Object* wings = Make("Wings", {0, 1, 0});  // keeps up with the ball in its update
    Physics::DrawWith(*wings, *ball);
    Object* twin = Ball("Twin", {0, 0, 50});   // the same throw, never drawn
    ball->GetComponent<Rigidbody>()->AddForce({180, 0, 0});
    twin->GetComponent<Rigidbody>()->AddForce({180, 0, 0});

    const long long stepsBefore = Physics::StepCount();
    float lastDrawn = -1.0f, lastSimulated = 0.0f;
    int stillFrames = 0;
    for (int frame = 0; frame < 60; ++frame) {
      Physics::Step(scale / 60.0f);
      const glm::vec3 simulated = ball->Position();
      wings->SetPosition(simulated + glm::vec3(0, 1, 0));  // its update, after the physics
      stillFrames += simulated.x == lastSimulated;
      lastSimulated = simulated.x;
      if (Physics::StepCount() == stepsBefore) continue;

      Physics::BeginRenderPoses();
      const float drawn = ball->Position().x;
      EXPECT_GT(drawn, lastDrawn) << "frame " << frame;
      EXPECT_LE(drawn, simulated.x) << "drawn between the last step and the one before";
      EXPECT_NEAR(wings->Position().x, drawn, 1e-5f) << "the follower is drawn with it";
      Physics::EndRenderPoses();
      lastDrawn = drawn;
      EXPECT_EQ(ball->Position(), simulated) << "back at the simulated pose after the draw";
      EXPECT_EQ(ball->Position().x, twin->Position().x) << "frame " << frame;
    }
    // Steps of 0.02 s in frames of 1/60 s: one frame in six without a step; in slow motion
    // three in four.
    EXPECT_GE(stillFrames, scale == 1.0f ? 9 : 40);
    scene_->DestroyImmediate(ball);
    scene_->DestroyImmediate(wings);
    scene_->DestroyImmediate(twin);
  }
}

TEST_F(PhysicsTest, BodyMovedByCodeIsDrawnWhereItStands) {
  Object* ball = Ball("Ball", {0, 0, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetVelocity({3, 0, 0});
  Physics::Step(kStep * 1.5f);
  glm::vec3 p;
  glm::quat q;
  ASSERT_TRUE(Physics::RenderPose(*rb, p, q));
  ball->SetPosition({0, -0.182f, -6.52f});  // the continue puts it back on its start
  EXPECT_FALSE(Physics::RenderPose(*rb, p, q));
  Physics::BeginRenderPoses();
  EXPECT_EQ(ball->Position(), glm::vec3(0, -0.182f, -6.52f));
  Physics::EndRenderPoses();
  rb->SetKinematic(true);
  Physics::Step(kStep);
  EXPECT_FALSE(Physics::RenderPose(*rb, p, q)) << "kinematic bodies are drawn where they stand";
}
