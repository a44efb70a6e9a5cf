#pragma once
// Drives the host's fixed step length, maximum step per frame and time scale
// from values set in the scene; re-applied every frame.
#include "host/scene/Component.h"

namespace SV {

class SVTimeSettings : public host::Component {
  HOST_COMPONENT(SVTimeSettings)

 public:
  // Settings
  float fixedDeltaTime = 0.02f;          // seconds
  float maximumAllowedTimeStep = 0.02f;  // seconds of game time one frame may advance
  float timeScale = 1.0f;
  float timeScaleScaler = 1.0f;          // multiplies timeScale

  // Applies the loaded scene's settings to the host at once, for a program
  // that must know the first pass's step length before the first frame; a
  // fixedDeltaTime > 0 wins over the scene's. A frame may always advance at
  // least one whole step.
  static void ApplyBeforeFirstPass(float fixedDeltaTime = 0.0f);

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
};

}  // namespace SV
