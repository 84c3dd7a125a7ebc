// Taps to buttons: pressed and released inside, topmost only, never through an overlay or on
// an inactive or non-interactable button; wiring from a scene file and its errors.
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Overlay.h"

namespace {

/// The receiving end: records what it was called with.
class Counter : public eng::Component {
  ENG_COMPONENT(Counter)
  int hits = 0;
  int added = 0;
  std::string said;
  void Hit() { ++hits; }
  void Add(int n) { added += n; }
  void Say(const std::string& s) { said = s; }
};
ENG_DEFINE_COMPONENT(Counter, "Counter")
void Counter::Reflect(eng::TypeBuilder<Counter>& b) {
  b.Op("Hit", &Counter::Hit);
  b.Op("Add", &Counter::Add);
  b.Op("Say", &Counter::Say);
}

class TapTest : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    eng::RegisterType<Counter>();
    manager = scene.CreateObject("Manager");
    counter = manager->AddComponent<Counter>();
    // A 200 x 100 button in the middle of the 720 x 1280 screen: x 260..460, y 590..690.
    buttonObj = Box("Start", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}});
    button = buttonObj->AddComponent<eng::Button>();
    button->target = manager;
    button->operation = "Hit";
  }

  eng::Object* manager = nullptr;
  Counter* counter = nullptr;
  eng::Object* buttonObj = nullptr;
  eng::Button* button = nullptr;
  const glm::vec2 inside{360, 640};
  const glm::vec2 outside{100, 100};
};

TEST_F(TapTest, ATapInsideCallsTheOperationOnce) {
  Tap(inside);
  EXPECT_EQ(counter->hits, 1);
  // Only the release completes a tap; further frames of nothing do nothing.
  Frame(eng::Input::FeedPointerMove, inside);
  Tap(outside);
  EXPECT_EQ(counter->hits, 1);

  // The centre of the reported rectangle is a good place to tap (what scenario clicks do).
  Tap(eng::Ui::ScreenRect(*buttonObj)->Center());
  EXPECT_EQ(counter->hits, 2);
}

TEST_F(TapTest, DownAndUpMustBothBeOnTheButton) {
  Frame(eng::Input::FeedPointerDown, inside);
  EXPECT_TRUE(button->Pressed());
  EXPECT_TRUE(eng::Ui::TapTaken());
  Frame(eng::Input::FeedPointerMove, outside);
  EXPECT_FALSE(button->Pressed()) << "sliding off shows it released";
  Frame(eng::Input::FeedPointerUp, outside);
  EXPECT_EQ(counter->hits, 0);

  Frame(eng::Input::FeedPointerDown, outside);
  EXPECT_FALSE(eng::Ui::TapTaken());
  Frame(eng::Input::FeedPointerUp, inside);
  EXPECT_EQ(counter->hits, 0);

  // Sliding off and back on still counts.
  Frame(eng::Input::FeedPointerDown, inside);
  Frame(eng::Input::FeedPointerMove, outside);
  Frame(eng::Input::FeedPointerMove, inside);
  EXPECT_TRUE(button->Pressed());
  Frame(eng::Input::FeedPointerUp, inside);
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(counter->hits, 1);
}

TEST_F(TapTest, AnOverlayOnTopSwallowsTheTapButOneBeneathDoesNot) {
  // Beneath: an earlier sibling (the button is moved to the end), drawn first.
  eng::Object* under = scene.CreateObject("Under", canvasObj);
  under->AddComponent<eng::Overlay>();
  buttonObj->SetParent(nullptr, false);
  buttonObj->SetParent(canvasObj, false);
  // On top: a later sibling, a plain object that fills the canvas.
  eng::Object* lock = scene.CreateObject("TouchLock", canvasObj);
  lock->AddComponent<eng::Overlay>();

  Frame(eng::Input::FeedPointerDown, inside);
  EXPECT_TRUE(eng::Ui::TapTaken());
  Frame(eng::Input::FeedPointerUp, inside);
  EXPECT_EQ(counter->hits, 0) << "the later sibling covers the button";

  lock->SetActive(false);
  Tap(inside);
  EXPECT_EQ(counter->hits, 1) << "an overlay earlier in the hierarchy lies beneath";

  // A blocker shown while the pointer is held also stops the release from counting.
  Frame(eng::Input::FeedPointerDown, inside);
  lock->SetActive(true);
  Frame(eng::Input::FeedPointerUp, inside);
  EXPECT_EQ(counter->hits, 1);
}

TEST_F(TapTest, InactiveOrNonInteractableButtonsDoNothing) {
  buttonObj->SetActive(false);
  Frame(eng::Input::FeedPointerDown, inside);
  EXPECT_FALSE(eng::Ui::TapTaken());
  Frame(eng::Input::FeedPointerUp, inside);
  EXPECT_EQ(counter->hits, 0);

  buttonObj->SetActive(true);
  canvasObj->SetActive(false);  // an inactive ancestor hides it too
  Tap(inside);
  EXPECT_EQ(counter->hits, 0);

  canvasObj->SetActive(true);
  button->interactable = false;
  Frame(eng::Input::FeedPointerDown, inside);
  EXPECT_TRUE(eng::Ui::TapTaken()) << "a disabled button still covers what is beneath it";
  Frame(eng::Input::FeedPointerUp, inside);
  EXPECT_EQ(counter->hits, 0);

  // Switched off while held: the release does nothing.
  button->interactable = true;
  Frame(eng::Input::FeedPointerDown, inside);
  buttonObj->SetActive(false);
  Frame(eng::Input::FeedPointerUp, inside);
  EXPECT_EQ(counter->hits, 0);
}

TEST_F(TapTest, TheTopmostOfOverlappingButtonsTakesTheTap) {
  eng::Object* cover = Box("Cover", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}});
  auto* coverButton = cover->AddComponent<eng::Button>();
  coverButton->target = manager;
  coverButton->operation = "Add";
  coverButton->argNumber = 2.6f;  // rounded for an integer operation

  Tap(inside);
  EXPECT_EQ(counter->hits, 0);
  EXPECT_EQ(counter->added, 3);
  Tap({270, 600});  // on the big button, outside the small one
  EXPECT_EQ(counter->hits, 1);
}

TEST_F(TapTest, AGoneTargetIsNotCalled) {
  Tap(inside);
  ASSERT_EQ(counter->hits, 1);
  scene.DestroyImmediate(manager);
  Tap(inside);  // nothing to call, and nothing dangles
  SUCCEED();
}

TEST_F(TapTest, ButtonsWiredFromASceneFileCallByName) {
  const char* text = R"({
    "name": "Menu",
    "objects": [
      {"name": "Manager", "components": [{"type": "Counter"}]},
      {"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Say", "position": [0, 300, 0], "components": [
          {"type": "LayoutBox", "size": [300, 120]},
          {"type": "Button", "target": "Manager", "component": "Counter", "operation": "Say", "argText": "hi"}]},
        {"name": "Broken", "active": false, "components": [
          {"type": "Button", "target": "Manager", "operation": "NoSuchOp"}]}
      ]}
    ]})";
  eng::LoadError error;
  auto plan = eng::CompileScene(text, "Menu.json", error);
  ASSERT_TRUE(plan) << error.Message();
  eng::Scene menu("Menu");
  eng::Scene::SetCurrent(&menu);
  menu.Build(plan->objects, nullptr, false);
  menu.RunStartsAndUpdates();

  eng::Object* say = menu.Find("UI/Say");
  ASSERT_NE(say, nullptr);
  const eng::UiRect r = *eng::Ui::ScreenRect(*say);
  uitest::ExpectRect(r, {210, 880, 300, 120});
  eng::Input::BeginFrame();
  eng::Input::FeedPointerDown(r.Center());
  eng::Ui::Update(menu);
  eng::Input::BeginFrame();
  eng::Input::FeedPointerUp(r.Center());
  eng::Ui::Update(menu);
  EXPECT_EQ(menu.Find("Manager")->GetComponent<Counter>()->said, "hi");

  // The broken button is inactive, but the check still finds it and says where it is.
  std::vector<std::string> errors;
  EXPECT_FALSE(eng::Ui::CheckScene(menu, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("UI/Broken"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("NoSuchOp"), std::string::npos) << errors[0];
  eng::Scene::SetCurrent(&scene);
}

}  // namespace
