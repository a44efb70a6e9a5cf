#pragma once
// The menu's pictures, drawn in code at the size their widget shows them:
// rounded plates and pills, circles, paint swatches, icons (coin, padlock,
// arrows, tick, logo, ring), screen backdrops and shades, and the map of
// each track. A GameSprite gives the Image on its object its picture when it
// is created; pictures are white where the image's colour should show.
#include <memory>
#include <string>

#include "host/media/Texture.h"
#include "host/scene/Component.h"

namespace game {

class GameSprite : public host::Component {
  HOST_COMPONENT(GameSprite)
 public:
  // Settings.
  std::string shape;    // "Rounded", "Pill", "Circle", "Swatch", "Coin", "Lock", "ArrowLeft", "ArrowRight",
                        // "Check", "Logo", "Ring", "Backdrop", "ShadeLeft", "ShadeBottom", "Track"
  float radius = 18.0f; // corner radius of "Rounded", reference pixels
  int index = 1;        // "Track": which track's map

  void OnCreate() override;
};

// The picture of a shape at a size in pixels (cached); null for an unknown shape.
std::shared_ptr<host::Texture> DrawShape(const std::string& shape, int width, int height, float radius, int index);

}  // namespace game
