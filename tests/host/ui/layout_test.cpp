// Widget layout: anchors, pivots and stretching inside a parent, and the
// canvas scale that maps reference pixels onto the screen.
#include <cmath>

#include "UiFixture.h"

namespace host::test {
namespace {

// One row of the layout table: the fields given to a UiRect and the rectangle they should produce.
// The text is printed with a failure to tell the rows apart.
struct LayoutCase {
  const char* what;
  Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
  Rect expected;  // inside a parent at (100, 50) sized 400 x 200
};

TEST(UiRectLayout, AnchorsPivotsAndStretching) {
  const Rect parent{100, 50, 400, 200};
  // Size is the anchor span times the parent's size plus sizeDelta; the position then places the
  // pivot relative to the anchors. For the top right row the anchor is (500, 250), moved to (490,
  // 245). With the pivot at that corner and a size of 50 x 20, the origin is (440, 225). In the
  // inset row the width is 400 - 20 = 380, centred on 300, so x is 110.
  const LayoutCase cases[] = {
      {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {250, 130, 100, 40}},
      {"top right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -5}, {50, 20}, {440, 225, 50, 20}},
      {"bottom left, moved", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {10, 10}, {120, 80, 10, 10}},
      {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 400, 200}},
      {"stretch inset by 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {110, 60, 380, 180}},
      {"horizontal band at the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {100, 220, 400, 30}},
      {"left half", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, {100, 50, 200, 200}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    UiRect r;
    r.anchorMin = c.anchorMin;
    r.anchorMax = c.anchorMax;
    r.pivot = c.pivot;
    r.anchoredPosition = c.position;
    r.sizeDelta = c.sizeDelta;
    // Compute takes the parent rectangle directly, so these cases need no canvas or scene.
    Rect got = r.Compute(parent);
    EXPECT_FLOAT_EQ(got.x, c.expected.x);
    EXPECT_FLOAT_EQ(got.y, c.expected.y);
    EXPECT_FLOAT_EQ(got.width, c.expected.width);
    EXPECT_FLOAT_EQ(got.height, c.expected.height);
  }
}

TEST(UiRectLayout, StretchHelperInsetsEachEdge) {
  UiRect r;
  // The order is left, bottom, right, top. In a 200 x 100 parent the right edge lands at 200 - 30
  // = 170 and the top at 100 - 40 = 60. Four different insets make a swapped pair show up.
  r.Stretch(10, 20, 30, 40);
  Rect got = r.Compute({0, 0, 200, 100});
  EXPECT_FLOAT_EQ(got.x, 10);
  EXPECT_FLOAT_EQ(got.y, 20);
  EXPECT_FLOAT_EQ(got.xMax(), 170);
  EXPECT_FLOAT_EQ(got.yMax(), 60);
}

TEST_F(UiTest, CanvasScalesReferencePixelsToTheScreen) {
  struct ScaleCase {
    int w, h;
    float match;
    float expected;
  };
  canvas->referenceResolution = {1280, 720};
  // The scale blends the width and height ratios as powers, not as an average. At 2560 x 720 the
  // ratios are 2 and 1, so an even blend is the square root of 2, not 1.5. At 640 x 1440 they are
  // 0.5 and 2, which cancel to 1.
  const ScaleCase cases[] = {
      {1280, 720, 0.5f, 1.0f},
      {2560, 1440, 0.5f, 2.0f},
      {2560, 720, 0.0f, 2.0f},                  // width only
      {2560, 720, 1.0f, 1.0f},                  // height only
      {2560, 720, 0.5f, std::sqrt(2.0f)},       // geometric blend
      {640, 1440, 0.5f, 1.0f},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
    Screen::SetSize(c.w, c.h);
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-5f);
    // The canvas area is in reference units and must fill the screen once scaled: at 2560 x 720
    // matched to width, it is 1280 x 360 at scale 2.
    Rect area = canvas->canvasRect();
    EXPECT_NEAR(area.width * canvas->scaleFactor(), float(c.w), 1e-3f);
    EXPECT_NEAR(area.height * canvas->scaleFactor(), float(c.h), 1e-3f);
  }
}

TEST_F(UiTest, NestedWidgetsLayOutOnScreenWithTheCanvasScale) {
  Screen::SetSize(1920, 1080);  // 1.5 x the reference 1280 x 720
  SceneObject* panel = Widget("Panel", {100, 100, 400, 200});
  SceneObject* inner = host.Create("Inner", &panel->transform());
  auto* r = inner->AddComponent<UiRect>();
  r->Stretch(10, 10, 10, 10);
  SceneObject* plain = host.Create("NoRect", &panel->transform());  // takes the parent's rectangle
  SceneObject* leaf = Widget("Leaf", {0, 0, 50, 50}, plain);
  // No frame is stepped here, so the layout is run by hand before the screen rectangles are read.
  UiSystem::Instance().Layout();
  // The panel starts at 100 and the inset adds 10, so 110 x 1.5 = 165. The width is (400 - 20) x
  // 1.5 = 570 and the height (200 - 20) x 1.5 = 270.
  const Rect& s = r->screenRect;
  EXPECT_FLOAT_EQ(s.x, 165);
  EXPECT_FLOAT_EQ(s.y, 165);
  EXPECT_FLOAT_EQ(s.width, 570);
  EXPECT_FLOAT_EQ(s.height, 270);
  // The leaf sits at the panel's origin through the object without a rectangle: x is 100 x 1.5 =
  // 150 and the width 50 x 1.5 = 75.
  const Rect& l = leaf->GetComponent<UiRect>()->screenRect;
  EXPECT_FLOAT_EQ(l.x, 150);
  EXPECT_FLOAT_EQ(l.width, 75);
}

}  // namespace
}  // namespace host::test
