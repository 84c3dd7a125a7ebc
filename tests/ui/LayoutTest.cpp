// Layout boxes to screen rectangles: anchors, pivot, size, local position, nesting, scaling.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "UiFixture.h"
#include "engine/ui/UiLayout.h"

namespace {

using eng::UiRect;
using uitest::BoxDef;
using uitest::ExpectRect;

struct LayoutCase {
  const char* name;
  BoxDef box;
  UiRect at720;  // on a 720 x 1280 screen; a 1080 x 1920 screen is the same times 1.5
};

const LayoutCase kCases[] = {
    {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}}, {310, 590, 100, 100}},
    {"centred, moved", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {30, -40}}, {340, 550, 100, 100}},
    {"top-right corner", {{1, 1}, {1, 1}, {1, 1}, {200, 80}, {-10, -20}}, {510, 1180, 200, 80}},
    {"bottom-left, pivot centre", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {60, 40}, {100, 100}}, {70, 80, 60, 40}},
    {"stretched with a margin", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {0, 0}}, {20, 20, 680, 1240}},
    {"bottom strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {0, 50}}, {0, 50, 720, 100}},
    {"upper half, pivot top", {{0, 0.5f}, {1, 1}, {0.5f, 1}, {0, 0}, {0, -100}}, {0, 540, 720, 640}},
};

class LayoutTest : public uitest::UiFixture {};

TEST_F(LayoutTest, BoxesLandWhereTheirAnchorsSayOnBothScreens) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    eng::Object* o = Box(c.name, c.box);
    eng::Ui::SetScreenSize(720, 1280);
    ExpectRect(Rect(o), c.at720);
    eng::Ui::SetScreenSize(1080, 1920);
    ExpectRect(Rect(o), {c.at720.x * 1.5f, c.at720.y * 1.5f, c.at720.w * 1.5f, c.at720.h * 1.5f});
  }
}

TEST_F(LayoutTest, MovingTheLocalPositionMovesTheRectAndItsChildren) {
  eng::Ui::SetScreenSize(1080, 1920);
  eng::Object* panel = Box("panel", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {400, 200}, {0, -50}});
  eng::Object* child = Box("child", {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {10, 10}}, panel);
  const UiRect before = Rect(panel), childBefore = Rect(child);
  // Panel top at 1280 - 50 = 1230 reference units; child 10 units in from its lower-left.
  ExpectRect(before, {160 * 1.5f, 1030 * 1.5f, 400 * 1.5f, 200 * 1.5f});
  ExpectRect(childBefore, {170 * 1.5f, 1040 * 1.5f, 75, 75});

  // What the game's layout code does: local y := y + D, with x and z left alone.
  glm::vec3 p = panel->LocalPosition();
  panel->SetLocalPosition({p.x, p.y + 500.0f, p.z});
  ExpectRect(Rect(panel), {before.x, before.y + 750, before.w, before.h});
  ExpectRect(Rect(child), {childBefore.x, childBefore.y + 750, childBefore.w, childBefore.h});
  // The reflected view of the same position.
  EXPECT_EQ(panel->GetComponent<eng::LayoutBox>()->AnchoredPosition(), glm::vec2(0, 450));
}

TEST_F(LayoutTest, WidthIsMatchedSoATallScreenGrowsTheHeight) {
  eng::Ui::SetScreenSize(1440, 2960);  // a 9:18.5 phone
  EXPECT_FLOAT_EQ(canvas->Scale(), 2.0f);
  EXPECT_FLOAT_EQ(canvas->Size().y, 1480.0f);
  eng::Object* top = Box("top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 100}, {0, 0}});
  ExpectRect(Rect(top), {0, 2760, 1440, 200});

  canvas->matchWidthOrHeight = 1.0f;  // matching the height instead
  EXPECT_FLOAT_EQ(canvas->Scale(), 2960.0f / 1280.0f);
  canvas->matchWidthOrHeight = 0.5f;  // halfway on a log scale: the geometric mean
  EXPECT_NEAR(canvas->Scale(), std::sqrt(2.0f * 2960.0f / 1280.0f), 1e-5f);
}

TEST_F(LayoutTest, AnExpandingCanvasKeepsTheWholeReferenceOnEveryScreen) {
  canvas->expand = true;
  canvas->matchWidthOrHeight = 0.5f;  // unused while expanding
  struct Case {
    int w, h;
    glm::vec2 size;  // reference units
  } cases[] = {
      {720, 1280, {720, 1280}},    // the reference itself
      {1440, 2960, {720, 1480}},   // tall: the width fits, the height grows
      {1920, 1080, {1920.0f * 1280 / 1080, 1280}},  // landscape: the height fits, the width grows
      {768, 1024, {960, 1280}},    // a 3:4 tablet
  };
  for (const Case& c : cases) {
    eng::Ui::SetScreenSize(c.w, c.h);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_FLOAT_EQ(canvas->Size().x, c.size.x);
    EXPECT_FLOAT_EQ(canvas->Size().y, c.size.y);
  }
  // A box anchored to the top keeps its place under the top edge on a landscape screen.
  eng::Ui::SetScreenSize(1920, 1080);
  eng::Object* top = Box("top", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {720, 100}, {0, 0}});
  ExpectRect(Rect(top), {960 - 360 * 0.84375f, 1080 - 100 * 0.84375f, 720 * 0.84375f, 100 * 0.84375f});
}

TEST_F(LayoutTest, PlainObjectsFillTheirParentAndOthersHaveNoRect) {
  eng::Object* panel = Box("panel", {{0, 0}, {0, 0}, {0, 0}, {300, 200}, {40, 60}});
  eng::Object* group = scene.CreateObject("group", panel);  // no layout box
  ExpectRect(Rect(group), {40, 60, 300, 200});
  group->SetLocalPosition({5, 0, 0});
  ExpectRect(Rect(group), {45, 60, 300, 200});

  eng::Object* world = scene.CreateObject("world");  // a 3D object, not below any canvas
  EXPECT_FALSE(eng::Ui::ScreenRect(*world).has_value());
}

TEST_F(LayoutTest, ScaleAndRotationActAboutThePivot) {
  eng::Object* o = Box("o", {{0, 0}, {0, 0}, {0, 0}, {200, 100}, {100, 100}});  // pivot lower-left
  o->SetLocalScale({2, 2, 1});
  ExpectRect(Rect(o), {100, 100, 400, 200});
  o->SetLocalScale({1, 1, 1});
  o->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  ExpectRect(Rect(o), {0, 100, 100, 200});
}

TEST_F(LayoutTest, RadialFillOutlineCoversTheRightQuadrants) {
  // A quarter from the top, clockwise: top-centre, upper-right corner, right-centre.
  const auto quarter = eng::ui::RadialFillOutline(0.25f, 2, true);
  ASSERT_EQ(quarter.size(), 3u);
  EXPECT_NEAR(quarter[0].x, 0.5f, 1e-5f);
  EXPECT_NEAR(quarter[0].y, 1.0f, 1e-5f);
  EXPECT_NEAR(quarter[1].x, 1.0f, 1e-5f);
  EXPECT_NEAR(quarter[1].y, 1.0f, 1e-5f);
  EXPECT_NEAR(quarter[2].x, 1.0f, 1e-5f);
  EXPECT_NEAR(quarter[2].y, 0.5f, 1e-5f);
  // Counter-clockwise from the top goes left instead.
  EXPECT_NEAR(eng::ui::RadialFillOutline(0.25f, 2, false).back().x, 0.0f, 1e-5f);
  // Full: all four corners between the two ends; empty: nothing.
  EXPECT_EQ(eng::ui::RadialFillOutline(1.0f, 0, true).size(), 6u);
  EXPECT_TRUE(eng::ui::RadialFillOutline(0.0f, 0, true).empty());
}

}  // namespace
