#pragma once
// A 10 x 10 grid of flat blocks under weak gravity, pushed sideways every
// fixed step: the push grows with i (along x), the mass with j (along z), so
// the blocks whose push beats their friction mu m g slide ("SV.demo_friction").
#include <array>

#include "host/scene/Component.h"

namespace SV {

class demo_friction : public host::Component {
  HOST_COMPONENT(demo_friction)

 public:
  // Settings
  host::Ref<host::SceneObject> box;  // template: an engine box with body and SVMassBehaviour

  static constexpr float LENGTH = 0.2f;
  static constexpr float HEIGHT = 0.05f;
  static constexpr float MASS = 0.2f;
  static constexpr float FORCE = 0.05f;
  static constexpr float GRAVITY = 0.5f;
  static constexpr int N1 = 10;
  static constexpr int N2 = 10;
  static constexpr const char* HELP_TEXT = "Horizontally: force, vertically: mass";

  host::SceneObject* Block(int i, int j) const { return body[i][j].get(); }
  static float Push(int i) { return float(i + 1) * FORCE; }
  static float Mass(int j) { return float(j + 1) * MASS; }

  void OnCreate() override;
  void OnFixedStep() override;
  void OnGui() override;

 private:
  std::array<std::array<host::Ref<host::SceneObject>, N2>, N1> body{};
};

}  // namespace SV
