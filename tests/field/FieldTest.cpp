// Fixtures built in code, with a game manager that is only data (its object is off, so its
// start-up never runs): stage streaming with three templates of three, one and two boxes on a
// bare cylinder and fixed 1/60 s frames at time scale 1; and the ball's skin set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app/Frame.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/platform/Random.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "field/BoxControl.h"
#include "field/BallControl.h"
#include "field/BoxTimer.h"
#include "base/GameMnger.h"
#include "game/GameTypes.h"

namespace {

// Waits: G0 0.25, 0.5, 0.1; G1 0.3; G2 0.2, 0.4. Every box carries one child (a "piece").
const char* kFixture = R"({
  "name": "StageFixture",
  "templates": [
    {"name": "G0", "components": [{"type": "BoxControl", "OBJ_BoxCroup": ["B0", "B1", "B2"]}], "children": [
      {"name": "B0", "active": false, "components": [{"type": "BoxTimer", "Num_StartTime": 0.25}], "children": [{"name": "P"}]},
      {"name": "B1", "active": false, "components": [{"type": "BoxTimer", "Num_StartTime": 0.5}], "children": [{"name": "P"}]},
      {"name": "B2", "active": false, "components": [{"type": "BoxTimer", "Num_StartTime": 0.1}], "children": [{"name": "P"}]}]},
    {"name": "G1", "components": [{"type": "BoxControl", "OBJ_BoxCroup": ["B0"]}], "children": [
      {"name": "B0", "active": false, "components": [{"type": "BoxTimer", "Num_StartTime": 0.3}]}]},
    {"name": "G2", "components": [{"type": "BoxControl", "OBJ_BoxCroup": ["B0", "B1"]}], "children": [
      {"name": "B0", "active": false, "components": [{"type": "BoxTimer", "Num_StartTime": 0.2}]},
      {"name": "B1", "active": false, "components": [{"type": "BoxTimer", "Num_StartTime": 0.4}]}]}
  ],
  "objects": [{"name": "Cylinder", "position": [0, -10, -6], "rotation": [30, 0, 0], "children": [{"name": "Road"}]}]
})";

class StageStreaming : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    eng::Routines::Clear();
    eng::Invoke::Clear();
    eng::Tweens::Clear();
    eng::Time::Reset();
    eng::LoadError error;
    auto plan = eng::CompileScene(kFixture, "StageFixture.json", error);
    ASSERT_TRUE(plan) << error.Message();
    eng::SceneManager::AddPlan(plan);
    ASSERT_TRUE(eng::SceneManager::LoadNow("StageFixture"));
    scene_ = eng::Scene::Current();
    eng::Object* cam = scene_->CreateObject("Main Camera");
    cam->SetActive(false);  // the manager is only data here
    gm_ = cam->AddComponent<GameMnger>();
    cylinder_ = scene_->Find("Cylinder");
    gm_->OBJ_Cylinder = cylinder_;
    UseTemplates({"G0", "G1", "G2"});
    gm_->GS = GameState::Gameplay;
    gm_->Num_NextBlockTime = 0.5f;
  }
  void TearDown() override {
    eng::Routines::Clear();
    eng::Invoke::Clear();
    eng::SceneManager::Unload();
  }

  void UseTemplates(const std::vector<std::string>& names) {
    gm_->OBJ_StageGroup.clear();
    for (const auto& n : names) gm_->OBJ_StageGroup.push_back(scene_->TemplateObject(n));
  }

  // The run start's part in stage streaming: the order, then the first group at the cylinder.
  void StartStages(bool shuffled = false) {
    if (shuffled) gm_->RandomIdx();
    else gm_->NoRandomIdx();
    eng::Object* templ = gm_->OBJ_StageGroup.at(gm_->Num_RandomLevel.at(0)).Get();
    eng::Object* group = scene_->Instantiate(*templ, cylinder_->Position(), glm::quat(1, 0, 0, 0));
    group->GetComponent<BoxControl>()->GameStart();
    Observe();
  }

  // One headless frame of the game's own frame function; what it released is noted before
  // the end of the frame removes a group that ends at once.
  struct ObservingFeed : eng::FrameFeed {
    StageStreaming* test = nullptr;
    void BeforeEndOfFrame() override { test->Observe(); }
  };
  void Frame() {
    ObservingFeed feed;
    feed.test = this;
    eng::RunFrame(feed);
    ++frame_;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // Notes each release (a box joins the cylinder) and each new live group.
  void Observe() {
    for (eng::Object* child : cylinder_->Children())
      if (child->GetComponent<BoxTimer>() && seenBoxes_.insert({child->Id().index, child->Id().generation}).second)
        releases_.push_back({frame_, child->Name()});
    eng::Object* live = gm_->OBJ_TempBoxCtrl.Get();
    if (live && !(gm_->OBJ_TempBoxCtrl == lastGroup_)) {
      lastGroup_ = gm_->OBJ_TempBoxCtrl;
      groups_.push_back(live->Name());
    }
  }

  int LiveGroups() const {
    int n = 0;
    for (BoxControl* c : scene_->FindAll<BoxControl>())
      if (!c->GetObject().IsDestroying()) ++n;
    return n;
  }

  struct Release {
    int frame;
    std::string box;
  };
  eng::Scene* scene_ = nullptr;
  GameMnger* gm_ = nullptr;
  eng::Object* cylinder_ = nullptr;
  int frame_ = 0;
  std::vector<Release> releases_;
  std::vector<std::string> groups_;
  std::set<std::pair<uint32_t, uint32_t>> seenBoxes_;
  eng::ObjectRef lastGroup_;
};

TEST_F(StageStreaming, FixedOrderPlaysTheTemplatesInTurnAndWrapsAround) {
  StartStages();
  EXPECT_EQ(gm_->Num_RandomLevel, (std::vector<int>{0, 1, 2}));
  std::vector<int> clear;
  for (int i = 0; i < 400; ++i) {
    Frame();
    if (clear.empty() || clear.back() != gm_->Num_ClearStage) clear.push_back(gm_->Num_ClearStage);
  }
  ASSERT_GE(groups_.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(groups_.begin(), groups_.begin() + 7),
            (std::vector<std::string>{"G0", "G1", "G2", "G0", "G1", "G2", "G0"}));
  EXPECT_EQ(std::vector<int>(clear.begin(), clear.begin() + 4), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_LE(LiveGroups(), 1);
}

TEST_F(StageStreaming, ReleaseGapsAreTheCarriedWaitPlusOneFrameWithinAGroupOnly) {
  StartStages();
  Frames(140);
  // First wait 0.5 s: the 30th frame. Within a group: one frame plus the earlier box's wait; from a
  // group's last box to the next group's first: that box's wait alone. The one-box group G1
  // releases its box and hands over in the same frame.
  std::vector<int> frames;
  for (const auto& r : releases_) frames.push_back(r.frame);
  ASSERT_GE(frames.size(), 7u);
  EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 7),
            (std::vector<int>{29, 29 + 16, 45 + 31, 76 + 6, 82 + 18, 100 + 13, 113 + 24}));
  EXPECT_FLOAT_EQ(gm_->Num_NextBlockTime, 0.25f);  // G0's first box is out again: its wait is carried
}

TEST_F(StageStreaming, ReleasedBoxesRideTheCylinderKeepingTheirWorldPose) {
  StartStages();
  Frames(30);
  ASSERT_EQ(cylinder_->ChildCount(), 2);
  eng::Object* box = cylinder_->Child(1);
  EXPECT_TRUE(box->ActiveSelf());
  // The group sits at the cylinder's centre with identity rotation; the box keeps that pose.
  EXPECT_NEAR(glm::length(box->Position() - cylinder_->Position()), 0.0f, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(box->Rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-5f);
}

TEST_F(StageStreaming, OneTemplateIsCreatedAgainAfterEachPass) {
  UseTemplates({"G2"});
  StartStages();
  std::set<std::pair<uint32_t, uint32_t>> copies;
  for (int i = 0; i < 200; ++i) {
    Frame();
    copies.insert({gm_->OBJ_TempBoxCtrl.id.index, gm_->OBJ_TempBoxCtrl.id.generation});
    EXPECT_EQ(gm_->Num_ClearStage, 0);
  }
  EXPECT_GE(groups_.size(), 4u);
  EXPECT_TRUE(std::all_of(groups_.begin(), groups_.end(), [](const std::string& n) { return n == "G2"; }));
  EXPECT_GE(copies.size(), 4u);  // a new object every pass
}

TEST_F(StageStreaming, ShuffledOrderPlaysEveryTemplateOncePerCycle) {
  std::map<std::vector<int>, int> seen;
  for (uint64_t seed = 1; seed <= 600; ++seed) {
    eng::Random::Seed(seed);
    gm_->RandomIdx();
    std::vector<int> sorted = gm_->Num_RandomLevel;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2}));
    ++seen[gm_->Num_RandomLevel];
    EXPECT_EQ(gm_->Num_ClearStage, 0);
  }
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [order, n] : seen) EXPECT_GT(n, 60) << "a permutation came up " << n << " times in 600";

  eng::Random::Seed(7);
  StartStages(true);
  const std::vector<int> order = gm_->Num_RandomLevel;
  Frames(400);
  ASSERT_GE(groups_.size(), 6u);
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(groups_[k], "G" + std::to_string(order[k % 3])) << "group " << k;
}

TEST_F(StageStreaming, AStateChangeDuringAWaitStillLetsThatBoxOut) {
  StartStages();
  Frames(31);  // G0's first box is out; the group waits 0.25 s for the second
  ASSERT_EQ(releases_.size(), 1u);
  gm_->GS = GameState::Main;
  Frames(15);
  EXPECT_EQ(releases_.size(), 2u);  // the wait had begun: its box comes out
  EXPECT_EQ(LiveGroups(), 1);
  Frame();  // the next state check removes the group
  EXPECT_EQ(LiveGroups(), 0);
  Frames(60);
  EXPECT_EQ(releases_.size(), 2u);
}

TEST_F(StageStreaming, AfterTheLastBoxTheNewGroupRemovesItselfAtOnce) {
  StartStages();
  Frames(47);  // G0 has released two boxes and waits 0.5 s for its last
  ASSERT_EQ(releases_.size(), 2u);
  gm_->GS = GameState::Gameover;
  Frames(31);
  EXPECT_EQ(releases_.size(), 3u);
  EXPECT_EQ(groups_.back(), "G1");  // created, and found Gameover at its first check
  EXPECT_EQ(LiveGroups(), 0);
  Frames(60);
  EXPECT_EQ(releases_.size(), 3u);
}

TEST_F(StageStreaming, ReleasedBoxesLiveSixSeconds) {
  StartStages();
  Frames(30);
  ASSERT_EQ(cylinder_->ChildCount(), 2);
  const eng::ObjectRef first = cylinder_->Child(1);
  Frames(359);  // released at 0.5 s: its 6 s are up in the 390th frame
  EXPECT_TRUE(first.Get());
  Frame();
  EXPECT_FALSE(first.Get());
}

TEST_F(StageStreaming, GameoverDestroyTakesEffectAtTheEndOfTheFrame) {
  StartStages();
  Frames(50);
  ASSERT_EQ(cylinder_->ChildCount(), 3);
  // The manager's BoxDelete walks the children by index: the count holds while it loops.
  for (int i = 1; i < cylinder_->ChildCount(); ++i) cylinder_->Child(i)->GetComponent<BoxTimer>()->GameoverDestroy();
  EXPECT_EQ(cylinder_->ChildCount(), 3);
  eng::Object* group = gm_->OBJ_TempBoxCtrl.Get();
  group->GetComponent<BoxControl>()->GameoverDestroy();
  EXPECT_TRUE(gm_->OBJ_TempBoxCtrl.Get());
  scene_->EndOfFrame();
  EXPECT_EQ(cylinder_->ChildCount(), 1);
  EXPECT_FALSE(gm_->OBJ_TempBoxCtrl.Get());
  Frames(120);
  EXPECT_EQ(cylinder_->ChildCount(), 1);  // nothing more comes out
}

}  // namespace

namespace {

// The ball's set-up on a ball built in code: the default skin on the ball, another parked.
class SkinSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    eng::Routines::Clear();
    eng::Time::Reset();
    scene_ = std::make_unique<eng::Scene>("SkinFixture");
    eng::Scene::SetCurrent(scene_.get());
    eng::Object* cam = scene_->CreateObject("Main Camera");
    cam->SetActive(false);
    gm_ = cam->AddComponent<GameMnger>();
    list_ = scene_->CreateObject("SkinsList");
    list_->SetActive(false);
    ball_ = scene_->CreateObject("Ball");
    ball_->SetActive(false);  // wired first, started by the first frame
    ctrl_ = ball_->AddComponent<BallControl>();
    standard_ = scene_->CreateObject("Skin_0", ball_);
    other_ = scene_->CreateObject("Skin_1", list_);
    other_->SetActive(false);
    ctrl_->GM = gm_;
    ctrl_->Skins = {standard_, other_};
    ctrl_->OBJ_SkinsList = list_;
  }
  void TearDown() override {
    eng::Scene::SetCurrent(nullptr);
    scene_.reset();
  }
  void StartBall(int skin) {
    gm_->Num_CurrentSkin = skin;
    ball_->SetActive(true);
    scene_->RunStartsAndUpdates();
  }

  std::unique_ptr<eng::Scene> scene_;
  GameMnger* gm_ = nullptr;
  BallControl* ctrl_ = nullptr;
  eng::Object *list_ = nullptr, *ball_ = nullptr, *standard_ = nullptr, *other_ = nullptr;
};

TEST_F(SkinSetUp, SkinZeroStaysOnTheBall) {
  StartBall(0);
  EXPECT_EQ(ctrl_->Num_MoveSpeed, 180);
  EXPECT_EQ(standard_->Parent(), ball_);
  EXPECT_TRUE(standard_->ActiveInHierarchy());
  EXPECT_EQ(ctrl_->OBJ_CurrentBall.Get(), standard_);
  EXPECT_FALSE(other_->ActiveInHierarchy());
}

TEST_F(SkinSetUp, AnotherSkinParksTheDefaultAndTakesItsPlace) {
  StartBall(1);
  EXPECT_EQ(standard_->Parent(), list_);
  EXPECT_FALSE(standard_->ActiveInHierarchy());
  EXPECT_EQ(other_->Parent(), ball_);
  EXPECT_TRUE(other_->ActiveInHierarchy());
  EXPECT_EQ(ctrl_->OBJ_CurrentBall.Get(), other_);
}

TEST_F(SkinSetUp, ASkinWithoutAnObjectKeepsTheDefault) {
  StartBall(7);
  EXPECT_EQ(standard_->Parent(), ball_);
  EXPECT_TRUE(standard_->ActiveInHierarchy());
  EXPECT_EQ(ctrl_->OBJ_CurrentBall.Get(), standard_);
}

}  // namespace
