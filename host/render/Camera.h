#pragma once
// A view into the scene. Every enabled camera draws, in increasing depth, into
// its part of the screen; the first enabled camera tagged "MainCamera" is the
// main camera. Cameras look along their transform's +z with +y up.
#include <vector>

#include "host/math/Color.h"
#include "host/math/Mat4.h"
#include "host/render/Ray.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace host {

enum class CameraClear { Color, Depth, Nothing };
HOST_ENUM(CameraClear, Color, Depth, Nothing)

class Camera : public Component {
  HOST_COMPONENT(Camera)
 public:
  // Settings.
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in world units
  float depth = 0.0f;             // lower draws first
  CameraClear clearFlags = CameraClear::Color;
  Color backgroundColor{0.36f, 0.45f, 0.58f, 1.0f};
  Vec4 rect{0, 0, 1, 1};  // viewport: x, y, width, height as fractions of the screen, from the bottom left

  // Enabled cameras in the order they were enabled.
  static const std::vector<Camera*>& allCameras();
  // The same, sorted by depth (stable), as they draw.
  static std::vector<Camera*> DrawOrder();
  // First enabled camera tagged "MainCamera", or null.
  static Camera* main();

  // Viewport in pixels: x, y from the bottom left, width, height.
  Vec4 pixelRect() const;
  float aspect() const;
  // World to camera space as GL expects it (camera looking down -z).
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;

  // Screen points are pixels from the bottom left; z is the distance in
  // front of the camera (world units).
  Ray ScreenPointToRay(const Vec3& screenPoint) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screenPoint) const;
  // Viewport points are 0..1 across the camera's rect.
  Ray ViewportPointToRay(const Vec3& viewportPoint) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace host
