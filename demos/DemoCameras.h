#pragma once
// Camera controllers of the demo scenes, each on the camera's object:
// MouseCameraControl (editor or orbit-viewer mouse and arrow keys),
// RTSCamera (screen-edge or axis scrolling within limits, smoothed),
// MTPCamera (mouse look, jumps to what Fire1 points at) and FlyCamera2D
// (flat panning within limits).
#include "engine/math/MathTypes.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace SV {

enum class ControlType { EditorStyle = 0, OrbitViewerStyle = 1 };
HOST_ENUM(ControlType, EditorStyle, OrbitViewerStyle)

class MouseCameraControl : public host::Component {
  HOST_COMPONENT(MouseCameraControl)

 public:
  static constexpr float CONTROL_FACTOR = 5.0f;  // mouse and wheel speed-up while Control is held

  // Settings
  ControlType controlType = ControlType::EditorStyle;
  float rotationSpeed = 0.25f;            // degrees per pixel
  float translationSpeed = 0.025f;        // world units per pixel
  float translationSpeedKeyboard = 10.0f; // world units per second
  float wheelSpeed = 0.5f;                // world units per wheel step

  // Run-time state
  Vec3 mousePreviousPosition{0, 0, 0};
  bool hasFocus = true;
  bool focusWasLost = false;

  float TranslationSpeed() const;
  float WheelSpeed() const;

  void OnFrame() override;
  void OnFocusChanged(bool focused) override;

 private:
  int focusFramesLeft_ = 0;  // frames until a focus switch's first mouse delta is trusted again
};

class RTSCamera : public host::Component {
  HOST_COMPONENT(RTSCamera)

 public:
  // Settings
  float scrollZone = 30.0f;  // pixels from a screen edge
  float sensitivity = 120.0f;
  float smoothFactor = 0.2f;
  Vec2 moveLimitsX{0, 0};    // min, max
  Vec2 scrollLimitsY{0, 0};
  Vec2 moveLimitsZ{0, 0};
  bool useCursor = false;

  // Run-time state
  Vec3 desiredPosition{0, 0, 0};
  Vec3 currentPosition{0, 0, 0};

  void OnStart() override;
  void OnAfterFrame() override;
};

class MTPCamera : public host::Component {
  HOST_COMPONENT(MTPCamera)

 public:
  // Settings
  float sensitivity = 120.0f;
  Vec3 offset{0, 0, 0};
  Vec2 rotationLimitsX{0, 0};
  Vec2 rotationLimitsY{0, 0};
  bool limitXRotation = false;
  bool limitYRotation = false;
  bool useMousePosition = false;

  // Run-time state
  Vec2 cameraRotation{0, 0};  // yaw, pitch in degrees

  void OnAfterFrame() override;
};

class FlyCamera2D : public host::Component {
  HOST_COMPONENT(FlyCamera2D)

 public:
  // Settings
  float sensitivity = 90.0f;  // not used
  float normalMoveSpeed = 10.0f;
  float slowMoveSpeed = 0.25f;
  float fastMoveSpeed = 3.0f;
  Vec3 offset{0, 0, 0};
  Vec2 moveLimitsX{0, 0};
  Vec2 moveLimitsY{0, 0};

  // Run-time state
  Vec3 position{0, 0, 0};

  void OnStart() override;
  void OnAfterFrame() override;
};

}  // namespace SV
