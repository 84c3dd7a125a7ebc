/*
 * Gives a UI test a current scene, a 720 by 1280 screen, cleared input and one canvas to build on.
 * A test hangs boxes under the canvas, then reads back their screen rectangles or feeds pointer
 * events, with Ui::Update resolving them against the scene. The current scene and the input state
 * are reached through static calls and outlive a test, so SetUp and TearDown both reset the input.
 */
#pragma once
// A scene with one canvas and helpers to hang layout boxes under it.
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutBox.h"
#include "engine/ui/Ui.h"

namespace uitest {

// With the defaults a box is 100 by 100 with anchors and pivot at 0.5, so a test names just the
// fields it is about.
struct BoxDef {
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 size{100.0f};
  glm::vec2 position{0.0f};
};

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::RegisterUiComponents();
    eng::Scene::SetCurrent(&scene);
    eng::Ui::SetScreenSize(720, 1280);
    eng::Input::Reset();
    eng::Ui::ResetInput();
    canvasObj = scene.CreateObject("Canvas");
    canvas = canvasObj->AddComponent<eng::Canvas>();
  }
  // The scene is a member and is destroyed after this runs, so it stops being the current one
  // while it still exists.
  void TearDown() override {
    eng::Ui::ResetInput();
    eng::Input::Reset();
    eng::Scene::SetCurrent(nullptr);
  }

  eng::Object* Box(const char* name, const BoxDef& d, eng::Object* parent = nullptr) {
    eng::Object* o = scene.CreateObject(name, parent ? parent : canvasObj);
    auto* box = o->AddComponent<eng::LayoutBox>();
    box->anchorMin = d.anchorMin;
    box->anchorMax = d.anchorMax;
    box->pivot = d.pivot;
    box->size = d.size;
    o->SetLocalPosition({d.position, 0.0f});
    return o;
  }

  // EXPECT_TRUE records a failure and carries on, so a box without a rectangle yields a default
  // one instead of reading an empty optional.
  eng::UiRect Rect(const eng::Object* o) {
    auto r = eng::Ui::ScreenRect(*o);
    EXPECT_TRUE(r.has_value()) << o->Name() << " is not below a canvas";
    return r.value_or(eng::UiRect{});
  }

  /// One frame of input: the pointer goes down (and up, when asked) at p, then taps resolve.
  void Frame(void (*feed)(glm::vec2), glm::vec2 p) {
    // The feed is a plain function pointer, so a lambda passed here cannot capture anything.
    eng::Input::BeginFrame();
    feed(p);
    eng::Ui::Update(scene);
  }
  // Press and release fall in separate frames, with an update after each.
  void Tap(glm::vec2 p) {
    eng::Input::BeginFrame();
    eng::Input::FeedPointerDown(p);
    eng::Ui::Update(scene);
    eng::Input::BeginFrame();
    eng::Input::FeedPointerUp(p);
    eng::Ui::Update(scene);
  }

  eng::Scene scene{"ui-test"};
  eng::Object* canvasObj = nullptr;
  eng::Canvas* canvas = nullptr;
};

inline void ExpectRect(const eng::UiRect& a, const eng::UiRect& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.w, b.w, tol);
  EXPECT_NEAR(a.h, b.h, tol);
}

}  // namespace uitest
