#pragma once
// A picture ("host.Image"): a sprite (or plain colour without one) tinted by
// color. A filled image shows only fillAmount of itself: a part growing from
// one edge (Horizontal, Vertical) or a sector sweeping around the centre
// (Radial360, starting at fillOrigin and turning clockwise unless asked
// otherwise) — bars, timers and loading circles.
#include <memory>
#include <vector>

#include "host/media/Texture.h"
#include "host/ui/Graphic.h"

namespace host {

enum class ImageType { Simple, Filled };
HOST_ENUM(ImageType, Simple, Filled)
enum class FillMethod { Horizontal, Vertical, Radial360 };
HOST_ENUM(FillMethod, Horizontal, Vertical, Radial360)

class Image : public Graphic {
  HOST_COMPONENT(Image)
 public:
  // Settings.
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  float fillAmount = 1.0f;  // 0..1
  bool fillClockwise = true;
  bool preserveAspect = false;  // shrink to the sprite's aspect, centred

  // Set in code (or from the scene once sprites have a file kind).
  std::shared_ptr<Sprite> sprite;

  void Build(UiDrawList& list, const UiPlacement& where) const override;
  // The triangles this image draws in a rectangle (pixels, y up), with
  // texture coordinates; what Build emits, before the flip to GUI space.
  std::vector<UiVertex> Geometry(const Rect& r, const Color& c) const;
};

// A background panel ("host.Panel"): an image, translucent white by default.
class Panel : public Image {
  HOST_COMPONENT(Panel)
 public:
  Panel();
};

}  // namespace host
