/*
 * Each frame, shows the rounded speed of the first active child that has a car controller, so 59.6
 * reads "60".
 */
#include "game/SpeedLabel.h"

#include <cmath>
#include <string>

#include "game/packages/vehicle/CarController.h"
#include "host/scene/ComponentType.h"
#include "host/ui/Text.h"

namespace game {

HOST_DEFINE_COMPONENT(SpeedLabel, "game.SpeedLabel") { t.Field("car", &SpeedLabel::car); }

void SpeedLabel::OnFrame() {
  auto* label = sceneObject().GetComponent<host::Text>();
  host::SceneObject* cars = car.get();
  // Without a label or a parent nothing is written; with no matching child the old text also
  // stays.
  if (!label || !cars) return;
  for (host::Transform* child : cars->transform().children()) {
    if (!child->sceneObject().activeSelf()) continue;
    if (auto* c = child->sceneObject().GetComponent<vehicle::CarController>()) {
      label->text = std::to_string(int(std::lround(c->speedKmh())));
      return;
    }
  }
}

}  // namespace game
