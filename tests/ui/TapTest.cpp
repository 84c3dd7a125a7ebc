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

TEST_F(TapTest, APressCutOffByLeavingTheWindowCallsNothing) {
  // Leaving the window drops every held input without a release; back in the window the
  // button shows released and its operation is not called, then or at a later release.
  Frame(eng::Input::FeedPointerDown, inside);
  EXPECT_TRUE(button->Pressed());
  eng::Input::Reset();
  Frame(eng::Input::FeedPointerMove, inside);
  EXPECT_FALSE(button->Pressed());
  Frame(eng::Input::FeedPointerUp, inside);
  EXPECT_EQ(counter->hits, 0);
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
          {"type": "Button", "target": "Manager", "component": "Counter", "operation": "Say", "argText": "hi"}]}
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
  std::vector<std::string> errors;
  EXPECT_TRUE(eng::Ui::CheckScene(menu, errors)) << errors.front();
  eng::Scene::SetCurrent(&scene);
}

// A miswired button in a scene file is refused at load with the file, line:column, the JSON
// pointer of the field at fault (the line:column of its value, or of the component when the
// field is missing) and the reason, inactive or inside a template alike.
TEST_F(TapTest, AMiswiredButtonInASceneFileIsRefusedAtLoadWithItsPlace) {
  struct Case {
    const char* button;  // the Button component's keys after "type"
    const char* place;   // line:column (pointer) the message must name
    const char* reason;
  };
  const Case cases[] = {
      {R"("operation": "Add")", "4:7 (/objects/1/components/0/target)", "Button.target: no target object"},
      {R"("target": "Manager", "operation": "NoSuchOp")", "4:60 (/objects/1/components/0/operation)",
       "target Manager has no component with the operation \"NoSuchOp\""},
      {R"("target": "Manager", "component": "Canvas", "operation": "Add")",
       "4:83 (/objects/1/components/0/operation)", "target Manager has no Canvas component with the operation \"Add\""},
      {R"("target": "Manager", "component": "Nope", "operation": "Add")", "4:60 (/objects/1/components/0/component)",
       "unknown component type \"Nope\""},
      {R"("target": "Manager", "operation": "")", "4:60 (/objects/1/components/0/operation)", "no operation named"},
      {R"("target": "Gone", "operation": "Add")", "4:36 (/objects/1/components/0/target)", "no object at path 'Gone'"},
      {R"("target": "@Proto", "operation": "Add")", "4:59 (/objects/1/components/0/operation)",
       "target @Proto has no component"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"name": "Menu", "templates": [{"name": "Proto"}],
  "objects": [{"name": "Manager", "components": [{"type": "Counter"}]},
    {"name": "Broken", "active": false, "components": [
      {"type": "Button", )") + c.button + "}]}]}";
    eng::LoadError error;
    EXPECT_FALSE(eng::CompileScene(text, "Menu.json", error)) << c.button;
    const std::string message = error.Message();
    EXPECT_EQ(message.rfind(std::string("Menu.json:") + c.place + ": ", 0), 0u) << c.button << "\n" << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.button << "\n" << message;
  }

  // Inside a template, the path is the template's own.
  const char* inTemplate = R"({"name": "Menu", "templates": [{"name": "Row", "children": [
      {"name": "Tap", "components": [{"type": "Button", "target": ".", "operation": "Add"}]}]}]})";
  eng::LoadError error;
  EXPECT_FALSE(eng::CompileScene(inTemplate, "Menu.json", error));
  EXPECT_NE(error.Message().find("(/templates/0/children/0/components/0/"), std::string::npos) << error.Message();
}

}  // namespace
