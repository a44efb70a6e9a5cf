#pragma once
// Tyre smoke ("vehicle.TyreSmoke"), one per car: soft grey puffs rising from
// the wheels that slide, thicker the harder they slide. The puffs are
// camera-facing quads in one mesh on this object, rebuilt every frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/math/Color.h"
#include "host/math/Vec3.h"
#include "host/scene/Component.h"

namespace host {
class Mesh;
}

namespace vehicle {

class CarController;

class TyreSmoke : public host::Component {
  HOST_COMPONENT(TyreSmoke)

 public:
  // --- settings
  host::Ref<CarController> car;
  int maxPuffs = 96;
  float puffsPerSecond = 26.0f;   // per sliding wheel at full slide
  float minSlide = 0.3f;          // skid value (sideways, or half the forward) where smoke starts
  float life = 1.6f;              // s
  float startSize = 0.6f;         // m
  float endSize = 2.6f;
  float rise = 0.7f;              // m/s
  host::Color color{0.86f, 0.86f, 0.88f, 0.42f};

  int alive() const;

  void OnCreate() override;
  void OnFixedStep() override;
  void OnAfterFrame() override;

 private:
  struct Puff {
    host::Vec3 position;
    host::Vec3 velocity;
    float age = 0.0f;
    float life = 0.0f;  // 0: free
    float strength = 0.0f;
  };
  void Emit(const host::Vec3& at, const host::Vec3& drift, float strength);

  std::vector<Puff> puffs_;
  std::vector<float> carry_;  // fraction of a puff owed per wheel
  std::shared_ptr<host::Mesh> mesh_;
  std::vector<host::Vec3> vertices_;
  std::vector<host::Color> colors_;
  std::uint32_t seed_ = 12345u;
  bool hadAny_ = false;  // puffs were drawn last frame
};

}  // namespace vehicle
