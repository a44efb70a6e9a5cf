#include "engine/debug/Logo.h"

#include "engine/debug/EmbeddedResources.h"
#include "host/app/Application.h"
#include "host/render/Screen.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/ui/Gui.h"

namespace SV {

HOST_DEFINE_COMPONENT(LogoGUI, "SV.LogoGUI") {
  t.Field("pos", &LogoGUI::pos);
  t.Field("height", &LogoGUI::height);
}

host::Rect LogoGUI::ScreenRect(int screenWidth, int screenHeight) const {
  float aspect = texture && texture->height() > 0 ? float(texture->width()) / float(texture->height()) : 0.0f;
  if (!texture && engineLogo) aspect = float(Logo::WIDTH) / float(Logo::HEIGHT);
  return {float(screenWidth) - pos.x, float(screenHeight) - pos.y, height * aspect, height};
}

void LogoGUI::OnGui() {
  if (!texture && engineLogo) {
    texture = Logo::Image();
    engineLogo = texture != nullptr;  // a picture that cannot be had is not asked for every frame
  }
  if (!texture) return;
  host::Gui::DrawTexture(ScreenRect(host::Screen::width(), host::Screen::height()), texture);
}

namespace {
bool decoded = false;

bool ResourceUsable() {
  return EmbeddedResources::Find(Logo::RESOURCE).size() == std::size_t(Logo::WIDTH) * Logo::HEIGHT * 3;
}
}  // namespace

bool Logo::ImageDecoded() { return decoded; }

std::shared_ptr<const host::Texture> Logo::Image() {
  // Decoded on first use only: every world creation shows the logo, and the
  // picture never changes.
  static const std::shared_ptr<const host::Texture> image = []() -> std::shared_ptr<const host::Texture> {
    std::span<const std::uint8_t> raw = EmbeddedResources::Find(RESOURCE);
    if (!ResourceUsable()) {
      host::Log::Error(std::string("Logo: the resource ") + RESOURCE + " is missing or not " + std::to_string(WIDTH) +
                       " x " + std::to_string(HEIGHT) + " RGB");
      return nullptr;
    }
    decoded = true;
    auto texture = std::make_shared<host::Texture>(WIDTH, HEIGHT);
    texture->name = "SolvaneEngineLogo";
    // Straight into the texture: a second full-size copy of the picture
    // would double the program's memory at this moment for nothing.
    // The resource runs top to bottom, the texture's rows bottom to top.
    for (int i = 0; i < HEIGHT; ++i)
      for (int j = 0; j < WIDTH; ++j) {
        const std::uint8_t* p = &raw[(std::size_t(i) * WIDTH + j) * 3];
        texture->SetPixel32(j, HEIGHT - 1 - i, host::Color32(p[0], p[1], p[2], 255));
      }
    texture->Apply();
    // Read once: its 2 MB need not stay resident beside the texture.
    EmbeddedResources::Release(raw);
    return texture;
  }();
  return image;
}

Logo::Logo() {
  if (host::Application::HasCurrent()) Build(host::Application::Current().activeScene());
}

Logo::Logo(host::Scene& scene) { Build(scene); }

void Logo::Build(host::Scene& scene) {
  if (!ResourceUsable()) {
    Image();  // says what is wrong with it
    return;
  }
  // Hidden from the scene lists and the inspector, and never saved with the scene.
  const host::HideFlags flags = host::HideFlags::HideInHierarchy | host::HideFlags::HideInInspector |
                                host::HideFlags::DontSaveInEditor | host::HideFlags::DontSaveInBuild;
  object_ = host::SceneObject::CreateIn(scene, "SolvaneLogo", nullptr, flags);
  auto* gui = object_->AddComponent<LogoGUI>();
  gui->height = 50.0f;
  gui->pos = {100.0f, 100.0f};
  gui->engineLogo = true;  // the picture itself when it is first drawn
}

}  // namespace SV
