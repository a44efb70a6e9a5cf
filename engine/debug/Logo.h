#pragma once
// The engine's logo in a corner of the screen. Constructing a Logo adds a
// hidden object with a LogoGUI showing the image of the embedded resource
// "SV.Logo.SolvaneEngineLogo1.raw" (1024 x 645 RGB, rows from the top); the
// world does this on creation. The picture (2.6 MB as a texture) is decoded
// when a logo is first drawn, so a program without a GUI never holds it.
#include <memory>

#include "host/math/Vec3.h"
#include "host/media/Texture.h"
#include "host/ui/UiDraw.h"
#include "host/scene/Component.h"

namespace host {
class Scene;
class SceneObject;
}  // namespace host

namespace SV {

class LogoGUI : public host::Component {
  HOST_COMPONENT(LogoGUI)

 public:
  std::shared_ptr<const host::Texture> texture;
  host::Vec2 pos{100.0f, 100.0f};  // pixels from the right and bottom edges to the top-left corner
  float height = 50.0f;            // drawn height in pixels
  // Without a texture of its own, the engine's logo (Logo::Image) is taken
  // at the first draw.
  bool engineLogo = false;

  // Where the texture is drawn on a screen of the given size (GUI space, y down).
  host::Rect ScreenRect(int screenWidth, int screenHeight) const;
  void OnGui() override;
};

class Logo {
 public:
  static constexpr int WIDTH = 1024, HEIGHT = 645;
  static constexpr const char* RESOURCE = "SV.Logo.SolvaneEngineLogo1.raw";

  // Adds the logo object to the active scene.
  Logo();
  // Adds it to a given scene.
  explicit Logo(host::Scene& scene);

  // The object made, or null when the resource was unusable (logged).
  host::SceneObject* object() const { return object_; }

  // The logo image, decoded at the first call and shared by every logo
  // object; null when the resource is missing or of the wrong size.
  static std::shared_ptr<const host::Texture> Image();
  // Whether Image has decoded the picture yet.
  static bool ImageDecoded();

 private:
  void Build(host::Scene& scene);
  host::SceneObject* object_ = nullptr;
};

}  // namespace SV
