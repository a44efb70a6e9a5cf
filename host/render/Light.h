#pragma once
// A directional light: parallel rays along its transform's +z. The renderer
// lights with the first enabled one (brightest when several) and, with
// shadows on, casts shadows from it. Without any light a default light from
// the upper left front is used.
#include <vector>

#include "host/math/Color.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace host {

enum class LightShadows { None, Hard, Soft };
HOST_ENUM(LightShadows, None, Hard, Soft)

class Light : public Component {
  HOST_COMPONENT(Light)
 public:
  // Settings.
  Color color{1.0f, 0.96f, 0.9f, 1.0f};
  float intensity = 1.0f;
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 0.8f;  // 0 no darkening, 1 shadowed areas get ambient light only
  Color ambient{0.38f, 0.40f, 0.45f, 1.0f};  // light of the sky on every surface

  static const std::vector<Light*>& allLights();
  // The light the renderer uses, or null.
  static Light* Main();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace host
