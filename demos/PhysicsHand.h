#pragma once
// The mouse hand ("SV.PhysicsHand"): on a left click it casts the main
// camera's ray through the cursor, picks the nearest engine body or
// non-kinematic host body it meets, and while the button is held pulls the
// picked point towards the cursor (kept at the picked distance) with a spring
// force damped by the point's velocity; the held body's name shows through
// SVGUI when the scene has one. Put it on an object with an
// SV.SVRayCollider (the picking ray, kept disabled) and a host.LineDisplay
// (the drag line).
#include "engine/collision/SVCollision.h"
#include "engine/math/MathTypes.h"
#include "host/scene/Component.h"

namespace host {
class HostBody;
class LineDisplay;
}  // namespace host

namespace SV {

class SVRayCollider;
class SVRigidbody;

class PhysicsHand : public host::Component {
  HOST_COMPONENT(PhysicsHand)

 public:
  static constexpr float NO_DISTANCE = 3.4028235e38f;
  static constexpr float HELP_HEIGHT = 25.0f;
  static constexpr const char* HELP_TEXT = "PhysicsHand: Left click, move mouse, to move objects around ";

  // Settings
  host::Ref<SVRayCollider> rayCollider;       // taken from this object on creation
  host::Ref<host::LineDisplay> lineRenderer;  // taken from this object on creation
  float force = 0.1f;     // spring factor of the drag force
  float friction = 0.1f;  // damping factor on the picked point's velocity
  bool showHelp = false;

  // Run-time state
  SVCollision collision;               // pair record of the picking queries
  host::Ref<SVRigidbody> svRigidBody;  // picked engine body
  host::Ref<host::HostBody> hostRigidBody;  // picked host body
  Vec3 anchor{0, 0, 0};                // picked point in the picked body's frame
  float currentDistance = NO_DISTANCE; // camera to picked point

  // Casts the ray through a screen point and picks (what a left click does).
  void Pick(const Vec3& mousePosition);

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnFixedStep() override;
  void OnGui() override;

 private:
  void Release();
  void ShowLine(bool on);
};

}  // namespace SV
