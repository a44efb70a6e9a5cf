// What widgets and the immediate GUI pass ask to draw: filled images cover the
// right part of their rectangle, sprites map to their texture area, text is
// scaled and placed in GUI space, and canvases draw parents before children.
#include <cmath>

#include "UiFixture.h"
#include "host/ui/Gui.h"
#include "host/ui/Image.h"
#include "host/ui/Text.h"

namespace host::test {
namespace {

Vec2 Centroid(const std::vector<UiVertex>& t) {
  Vec2 c;
  float area = 0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    float a = CoveredArea({t[i], t[i + 1], t[i + 2]});
    Vec2 m = (t[i].position + t[i + 1].position + t[i + 2].position) * (1.0f / 3.0f);
    c = c + m * a;
    area += a;
  }
  return area > 0 ? c * (1.0f / area) : c;
}

TEST(ImageFill, CoveredAreaFollowsTheFillAmount) {
  struct FillCase {
    FillMethod method;
    int origin;
    float amount;
    float expectedFraction;
  };
  // Radial fills are exact at multiples of 1/8 (a corner or an edge middle).
  const FillCase cases[] = {
      {FillMethod::Horizontal, 0, 0.3f, 0.3f},   {FillMethod::Horizontal, 1, 0.7f, 0.7f},
      {FillMethod::Vertical, 0, 0.5f, 0.5f},     {FillMethod::Vertical, 1, 1.0f, 1.0f},
      {FillMethod::Radial360, 0, 0.125f, 0.125f}, {FillMethod::Radial360, 0, 0.25f, 0.25f},
      {FillMethod::Radial360, 2, 0.625f, 0.625f}, {FillMethod::Radial360, 3, 1.0f, 1.0f},
      {FillMethod::Horizontal, 0, 0.0f, 0.0f},   {FillMethod::Radial360, 1, -2.0f, 0.0f},
      {FillMethod::Vertical, 0, 7.0f, 1.0f},
  };
  const Rect r{10, 20, 200, 100};
  for (const FillCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.method) << " origin " << c.origin << " amount " << c.amount);
    Image image;
    image.type = ImageType::Filled;
    image.fillMethod = c.method;
    image.fillOrigin = c.origin;
    image.fillAmount = c.amount;
    EXPECT_NEAR(CoveredArea(image.Geometry(r, Color::white())), c.expectedFraction * r.width * r.height, 0.5f);
  }
}

TEST(ImageFill, PartsGrowFromTheirOrigin) {
  const Rect r{0, 0, 100, 100};
  Image image;
  image.type = ImageType::Filled;
  image.fillAmount = 0.25f;
  struct OriginCase {
    FillMethod method;
    int origin;
    bool clockwise;
    Vec2 centroid;
  };
  const OriginCase cases[] = {
      {FillMethod::Horizontal, 0, true, {12.5f, 50}},
      {FillMethod::Horizontal, 1, true, {87.5f, 50}},
      {FillMethod::Vertical, 0, true, {50, 12.5f}},
      {FillMethod::Vertical, 1, true, {50, 87.5f}},
      // A quarter turn from the bottom, clockwise as seen on screen (y up):
      // the lower-left quadrant; anticlockwise: the lower-right one.
      {FillMethod::Radial360, 0, true, {25, 25}},
      {FillMethod::Radial360, 0, false, {75, 25}},
      {FillMethod::Radial360, 2, true, {75, 75}},
  };
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.method) << " origin " << c.origin << " cw " << c.clockwise);
    image.fillMethod = c.method;
    image.fillOrigin = c.origin;
    image.fillClockwise = c.clockwise;
    Vec2 got = Centroid(image.Geometry(r, Color::white()));
    EXPECT_NEAR(got.x, c.centroid.x, 0.5f);
    EXPECT_NEAR(got.y, c.centroid.y, 0.5f);
  }
}

TEST(ImageFill, SpriteAreaGivesTheTextureCoordinates) {
  auto tex = std::make_shared<Texture>(200, 100);
  Image image;
  image.sprite = Sprite::Create(tex, {50, 25, 100, 50});
  image.type = ImageType::Filled;
  image.fillAmount = 0.5f;
  auto tris = image.Geometry({0, 0, 40, 20}, Color::white());
  float uMax = 0, vMin = 1, vMax = 0;
  for (const UiVertex& v : tris) {
    uMax = std::max(uMax, v.uv.x);
    vMin = std::min(vMin, v.uv.y);
    vMax = std::max(vMax, v.uv.y);
  }
  EXPECT_FLOAT_EQ(uMax, 0.5f);  // half of the sprite's 0.25..0.75
  EXPECT_FLOAT_EQ(vMin, 0.25f);
  EXPECT_FLOAT_EQ(vMax, 0.75f);

  image.type = ImageType::Simple;
  image.preserveAspect = true;  // a 2:1 sprite in a square shrinks to 100 x 50, centred
  auto fitted = image.Geometry({0, 0, 100, 100}, Color::white());
  EXPECT_NEAR(CoveredArea(fitted), 5000.0f, 0.01f);
  EXPECT_NEAR(Centroid(fitted).y, 50.0f, 0.01f);
}

TEST_F(UiTest, DrawListIsInGuiSpaceAndInHierarchyOrder) {
  Screen::SetSize(2560, 1440);  // scale 2
  SceneObject* panel = Widget("Panel", {100, 500, 300, 100});
  auto* back = panel->AddComponent<Image>();
  SceneObject* label = Widget("Label", {10, 10, 200, 50}, panel);
  auto* text = label->AddComponent<Text>();
  text->text = "Coins: 1,200";
  text->fontSize = 20;
  text->alignment = TextAnchor::MiddleRight;
  SceneObject* hidden = Widget("Hidden", {0, 0, 10, 10}, panel);
  hidden->AddComponent<Image>();
  hidden->SetActive(false);

  UiDrawList list;
  UiSystem::Instance().BuildDrawList(list);
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].source, back);
  EXPECT_EQ(list.items[1].source, text);
  const UiDrawItem& t = list.items[1];
  EXPECT_EQ(t.kind, UiDrawItem::Kind::Text);
  EXPECT_EQ(t.text, "Coins: 1,200");
  EXPECT_FLOAT_EQ(t.fontSize, 40.0f);
  EXPECT_EQ(t.alignment, TextAnchor::MiddleRight);
  // Label at reference (110, 510) size 200 x 50 -> pixels (220, 1020) 400 x 100,
  // whose top edge is 1440 - 1120 = 320 pixels from the top of the screen.
  EXPECT_FLOAT_EQ(t.rect.x, 220);
  EXPECT_FLOAT_EQ(t.rect.y, 320);
  EXPECT_FLOAT_EQ(t.rect.width, 400);
  EXPECT_FLOAT_EQ(t.rect.height, 100);
}

TEST(ImmediateGui, RecordsInTheCurrentColourUntilTheNextPass) {
  Gui::BeginPass();
  Gui::color = {1, 0, 0, 1};
  Gui::Label({20, 200, 1000, 100}, "first");
  Gui::Label({20, 215, 1000, 100}, "second");
  Gui::color = {0, 1, 0, 0.5f};
  Gui::Box({0, 695, 1280, 25}, "help");
  Gui::DrawTexture({0, 0, 10, 10}, nullptr);
  const auto& items = Gui::drawList().items;
  ASSERT_EQ(items.size(), 4u);  // two labels, the box's panel and its text
  EXPECT_EQ(items[0].text, "first");
  EXPECT_EQ(items[0].color, (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(items[1].rect.y, 215);
  EXPECT_EQ(items[2].kind, UiDrawItem::Kind::Triangles);
  EXPECT_EQ(items[2].vertices[0].color.g, 0.1f);
  EXPECT_FLOAT_EQ(items[2].vertices[0].color.a, 0.3f);
  EXPECT_EQ(items[3].text, "help");
  EXPECT_EQ(items[3].alignment, TextAnchor::UpperCenter);

  Gui::BeginPass();
  EXPECT_TRUE(Gui::drawList().items.empty());
  EXPECT_EQ(Gui::color, Color::white());
}

}  // namespace
}  // namespace host::test
