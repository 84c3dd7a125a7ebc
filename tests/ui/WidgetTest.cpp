// Widget values: fill and progress clamps, through code and through the reflected names that
// scenes and scenarios use.
#include <cmath>
#include <limits>

#include "UiFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"

namespace {

class WidgetTest : public uitest::UiFixture {};

// A missing field or one that holds no float gives NaN. NaN equals nothing, so the caller's
// EXPECT_EQ fails as well instead of passing by chance.
float ReadFloat(const eng::Component& c, const char* field) {
  const eng::FieldInfo* f = c.Type().FindField(field);
  EXPECT_NE(f, nullptr) << field;
  if (!f) return NAN;
  const eng::Value v = f->get(c, -1);
  const float* x = std::get_if<float>(&v);
  return x ? *x : NAN;
}

// False means either that the field does not exist or that its setter refused the value; the
// caller cannot tell which.
bool Write(eng::Component& c, const char* field, const eng::Value& v) {
  const eng::FieldInfo* f = c.Type().FindField(field);
  return f && f->set(c, -1, v);
}

TEST_F(WidgetTest, ImageFillIsHeldBetweenZeroAndOne) {
  auto* img = scene.CreateObject("ring", canvasObj)->AddComponent<eng::Image>();
  EXPECT_EQ(img->Fill(), 1.0f);
  // The cases cover a value inside the range, the lower edge, both sides outside it, and NaN,
  // which fails every ordered comparison and so can slip through a simple clamp.
  const struct {
    float in, out;
  } cases[] = {{0.996f, 0.996f}, {0.0f, 0.0f}, {-0.004f, 0.0f}, {1.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : cases) {
    img->SetFill(c.in);
    EXPECT_EQ(img->Fill(), c.out) << "in " << c.in;
  }
  // The write succeeds although 2 is out of range: the setter clamps it and does not refuse it.
  ASSERT_TRUE(Write(*img, "fill", 2.0f));
  EXPECT_EQ(ReadFloat(*img, "fill"), 1.0f);
}

TEST_F(WidgetTest, ProgressValueIsHeldInsideZeroToMax) {
  auto* bar = scene.CreateObject("level", canvasObj)->AddComponent<eng::ProgressBar>();
  // The level bar's own sequence: maximum first, then a value past it.
  bar->SetMax(20);
  bar->SetValue(21);
  EXPECT_EQ(bar->Value(), 20.0f);
  EXPECT_EQ(bar->Fraction(), 1.0f);
  bar->SetValue(-3);
  EXPECT_EQ(bar->Value(), 0.0f);

  bar->SetMax(80);
  bar->SetValue(24);
  // 24 / 80 has no exact float, hence the comparison with a tolerance.
  EXPECT_FLOAT_EQ(bar->Fraction(), 0.3f);
  bar->SetMax(10);  // a smaller range pulls the value in
  EXPECT_EQ(bar->Value(), 10.0f);
  bar->SetMax(-5);
  EXPECT_EQ(bar->Max(), 0.0f);
  EXPECT_EQ(bar->Fraction(), 0.0f) << "an empty range draws no fill";

  ASSERT_TRUE(Write(*bar, "max", 50.0f));
  // An int goes into a field that reads back as float, so the setter has to convert 75 before
  // holding it to the maximum of 50.
  ASSERT_TRUE(Write(*bar, "value", 75));
  EXPECT_EQ(ReadFloat(*bar, "value"), 50.0f);
  // Reading min first proves that the field exists, so the false below means a refused write and
  // not an unknown name.
  EXPECT_EQ(ReadFloat(*bar, "min"), 0.0f);
  EXPECT_FALSE(Write(*bar, "min", 5.0f)) << "min is fixed";
}

TEST_F(WidgetTest, TextFieldsAreReadAndWrittenByName) {
  auto* t = scene.CreateObject("score", canvasObj)->AddComponent<eng::Text>();
  ASSERT_TRUE(Write(*t, "text", std::string("최고 기록")));
  ASSERT_TRUE(Write(*t, "fontSize", 48));
  ASSERT_TRUE(Write(*t, "alignment", std::string("MiddleCenter")));
  ASSERT_TRUE(Write(*t, "bold", true));
  ASSERT_TRUE(Write(*t, "color", glm::vec4(0, 1, 1, 1)));
  EXPECT_EQ(t->text, "최고 기록");
  EXPECT_EQ(t->fontSize, 48);
  EXPECT_EQ(t->alignment, eng::TextAnchor::MiddleCenter);
  EXPECT_TRUE(t->bold);
  EXPECT_EQ(t->color, glm::vec4(0, 1, 1, 1));
  // An unknown enumerator name is refused.
  EXPECT_FALSE(Write(*t, "alignment", std::string("Sideways")));
}

}  // namespace
