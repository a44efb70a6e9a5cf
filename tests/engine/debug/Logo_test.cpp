// The logo: built from the embedded picture, shown by every new world in its
// corner, 50 pixels high, its top-left corner 100 pixels from the right and
// bottom edges; hidden from the scene lists and never saved with the scene.
#include "engine/debug/Logo.h"

#include <gtest/gtest.h>

#include "engine/EngineTypes.h"
#include "engine/core/SVEngine.h"
#include "engine/debug/EmbeddedResources.h"
#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/headless/HeadlessHost.h"
#include "host/render/Screen.h"
#include "host/scene/SceneFile.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Gui.h"

namespace SV {
namespace {

std::vector<LogoGUI*> Logos(host::Scene& scene) {
  std::vector<LogoGUI*> out;
  scene.ForEachObject([&](host::SceneObject& o) {
    if (auto* l = o.GetComponent<LogoGUI>()) out.push_back(l);
  });
  return out;
}

TEST(LogoTest, ImageIsTheEmbeddedPictureTopRowLast) {
  std::span<const std::uint8_t> raw = EmbeddedResources::Find(Logo::RESOURCE);
  ASSERT_EQ(raw.size(), 1024u * 645u * 3u);
  EXPECT_TRUE(EmbeddedResources::Find("SV.Logo.Unknown.raw").empty());
  std::shared_ptr<const host::Texture> image = Logo::Image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 1024);
  EXPECT_EQ(image->height(), 645);
  EXPECT_EQ(Logo::Image(), image) << "decoded once";
  // Resource rows run top to bottom, texture rows bottom to top.
  for (auto [column, row] : {std::pair{0, 0}, {1023, 0}, {512, 300}, {0, 644}, {700, 644}}) {
    const std::uint8_t* p = &raw[(std::size_t(row) * 1024 + std::size_t(column)) * 3];
    EXPECT_EQ(image->GetPixel32(column, 644 - row), host::Color32(p[0], p[1], p[2], 255)) << column << ", " << row;
  }
}

TEST(LogoTest, EveryNewWorldShowsTheLogoInTheCorner) {
  RegisterEngineTypes();
  host::HeadlessHost host;
  host::Screen::SetSize(800, 600);
  auto* world = host.Create("World")->AddComponent<SVEngine>();
  std::vector<LogoGUI*> logos = Logos(host.scene());
  ASSERT_EQ(logos.size(), 1u);
  const host::SceneObject& object = logos[0]->sceneObject();
  EXPECT_TRUE(host::HasFlag(object.hideFlags, host::HideFlags::HideInHierarchy));
  EXPECT_TRUE(host::HasFlag(object.hideFlags, host::HideFlags::HideInInspector));
  EXPECT_EQ(logos[0]->height, 50.0f);
  EXPECT_EQ(logos[0]->pos, host::Vec2(100, 100));

  host.Step();
  std::vector<const host::UiDrawItem*> drawn = host::Gui::drawList().From(nullptr);
  const host::UiDrawItem* quad = nullptr;
  for (const host::UiDrawItem* i : drawn)
    if (i->texture == Logo::Image()) quad = i;
  ASSERT_TRUE(quad);
  // 50 high and 50 * 1024 / 645 = 79.38 wide, top-left at (700, 500).
  EXPECT_NEAR(quad->vertices[0].position.x, 700.0f, 1e-3f);
  EXPECT_NEAR(quad->vertices[0].position.y, 500.0f, 1e-3f);
  EXPECT_NEAR(quad->vertices[2].position.x, 700.0f + 79.3798f, 1e-3f);
  EXPECT_NEAR(quad->vertices[2].position.y, 550.0f, 1e-3f);

  // The world's scene file does not carry it.
  EXPECT_EQ(host::WriteSceneJson(host.scene()).find("LogoGUI"), std::string::npos);

  // A second world, even one that is refused as the instance, adds its own logo; none goes away.
  host.Create("World 2")->AddComponent<SVEngine>();
  EXPECT_EQ(SVEngine::Instance(), world);
  EXPECT_EQ(Logos(host.scene()).size(), 2u);
  host::Screen::SetSize(1280, 720);
}

TEST(LogoTest, ProgramWithoutADrawingBackendKeepsNoGui) {
  // The simulator and the benchmark run an application with no backend of
  // their own: no GUI pass runs, so the logo's quad never piles up.
  RegisterEngineTypes();
  host::ManualClock clock;
  host::ApplicationOptions options;
  options.clock = &clock;
  host::Application app(options);
  host::Gui::BeginPass();
  host::SceneObject::CreateIn(app.activeScene(), "World")->AddComponent<SVEngine>();
  for (int i = 0; i < 5; ++i) {
    clock.Advance(0.02);
    app.RunFrame();
  }
  EXPECT_TRUE(host::Gui::drawList().items.empty());
}

TEST(LogoTest, HeadlessProgramNeverDecodesThePicture) {
  // Each test runs in a process of its own under ctest; run together in one
  // process, an earlier test may have decoded it already.
  if (Logo::ImageDecoded()) GTEST_SKIP() << "decoded by an earlier test of this process";
  RegisterEngineTypes();
  host::ManualClock clock;
  host::ApplicationOptions options;
  options.clock = &clock;
  host::Application app(options);
  host::SceneObject::CreateIn(app.activeScene(), "World")->AddComponent<SVEngine>();
  for (int i = 0; i < 3; ++i) {
    clock.Advance(0.02);
    app.RunFrame();
  }
  std::vector<LogoGUI*> logos = Logos(app.activeScene());
  ASSERT_EQ(logos.size(), 1u);
  EXPECT_FALSE(logos[0]->texture);
  EXPECT_FALSE(Logo::ImageDecoded()) << "no GUI pass, no picture";
  // Its place on the screen is known without the picture.
  EXPECT_NEAR(logos[0]->ScreenRect(800, 600).width, 50.0f * 1024.0f / 645.0f, 1e-3f);
  // The first draw takes it.
  logos[0]->OnGui();
  EXPECT_TRUE(Logo::ImageDecoded());
  EXPECT_EQ(logos[0]->texture, Logo::Image());
}

TEST(LogoTest, ScreenRectFollowsPosAndHeight) {
  LogoGUI gui;
  EXPECT_EQ(gui.ScreenRect(1280, 720).height, 50.0f);
  EXPECT_EQ(gui.ScreenRect(1280, 720).width, 0.0f) << "no picture, no width";
  gui.texture = Logo::Image();
  gui.pos = {300, 120};
  gui.height = 129;
  host::Rect r = gui.ScreenRect(1280, 720);
  EXPECT_EQ(r.x, 980.0f);
  EXPECT_EQ(r.y, 600.0f);
  EXPECT_NEAR(r.width, 204.8f, 1e-3f);
  EXPECT_EQ(r.height, 129.0f);
}

}  // namespace
}  // namespace SV
