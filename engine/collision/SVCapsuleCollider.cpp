/*
 * Turns the edges of a host box volume into a capsule's radius and length, then passes them to the
 * mass, the stretchable display and up to three sphere colliders. Creation must come before
 * sizing, because it records the display's colour and enabled state, which the sizing step and the
 * per-frame tint read later. The helper component shares the display scaling but takes its
 * dimensions from a host capsule volume, and only when its size update is called.
 */
#include "engine/collision/SVCapsuleCollider.h"

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/debug/DisplayTint.h"
#include "engine/core/SVEngine.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVCapsuleCollider, "SV.SVCapsuleCollider") {
  t.Inherits<SVCollider>();
  t.Field("radius", &SVCapsuleCollider::radius);
  t.Field("length", &SVCapsuleCollider::length);
  t.Field("showAutoDisabled", &SVCapsuleCollider::showAutoDisabled);
  t.Field("disabledColor", &SVCapsuleCollider::disabledColor);
  t.Field("sphereZP", &SVCapsuleCollider::sphereZP);
  t.Field("sphereZ0", &SVCapsuleCollider::sphereZ0);
  t.Field("sphereZN", &SVCapsuleCollider::sphereZN);
}

HOST_DEFINE_COMPONENT(CapsuleHelper, "SV.CapsuleHelper") {
  t.Field("sleepingColor", &CapsuleHelper::sleepingColor);
  t.Field("originalColor", &CapsuleHelper::originalColor);
}

namespace {
// The display mesh is built for a capsule of diameter 1 with two blend shapes
// that each add one unit of length: scale 2r, and each shape adds L / 2.
void SizeDisplay(host::MeshDisplay& display, float r, float straightLength) {
  display.transform().SetLocalScale({2 * r, 2 * r, 2 * r});
  // At scale 2r a shape at weight 1 adds 2r of length, so L / 2 needs weight L / (4r): r = 0.25
  // and L = 2 give 2, and each shape adds 1. A zero radius gives weight 0 instead of a division by
  // zero.
  float w = r > 0.0f ? straightLength / (4 * r) : 0.0f;
  display.SetBlendShapeWeight(0, w);
  display.SetBlendShapeWeight(1, w);
}
}  // namespace

void SVCapsuleCollider::OnCreate() {
  SVCollider::OnCreate();
  host::MeshDisplay* display = sceneObject().GetComponentInChildren<host::MeshDisplay>(true);
  skinnedMeshRenderer.reset(display);
  if (display) {
    originalColor = DisplayTint::SharedColor(*display);
    // Saved before hiding, so that updateSize restores a display that began disabled to disabled.
    originalEnabled = display->enabled();
    display->SetEnabled(false);  // shown again once sized
  }
}

void SVCapsuleCollider::OnFrame() {
  host::MeshDisplay* display = skinnedMeshRenderer.get();
  if (!display || !showAutoDisabled) return;
  DisplayTint::ByLayer(*display, sceneObject().layer, originalColor, disabledColor);
}

void SVCapsuleCollider::InitAfterResetScales() {
  SVCollider::InitAfterResetScales();
  // Box edges (1, 1, 3) give radius 0.5 and length 2, since z includes both caps. Without a box
  // the configured values stay.
  if (auto* box = sceneObject().GetComponent<host::BoxVolume>()) {
    Vec3 S = box->worldDims().halfExtents * 2.0f;
    radius = S.x / 2;
    length = S.z - S.x;
  }
  SVMassBehaviour::FillFrom(sceneObject(), MassShape::Capsule(radius, length));
  updateSize(sceneObject().GetComponentInChildren<host::MeshDisplay>(true));
}

void SVCapsuleCollider::updateSize(host::MeshDisplay* _skinnedMeshRenderer) {
  if (_skinnedMeshRenderer) {
    SizeDisplay(*_skinnedMeshRenderer, radius, length);
    _skinnedMeshRenderer->SetEnabled(originalEnabled);
  }
  auto place = [this](SVSphereCollider* sphere, float z) {
    if (!sphere) return;
    sphere->transform().SetLocalRotation(Quat::identity());
    sphere->transform().SetLocalPosition({0, 0, z});
    sphere->radius = radius;
    // The host volume gets the same radius, keeping its overlap reports in step with the sphere
    // collider.
    if (auto* volume = sphere->sceneObject().GetComponent<host::SphereVolume>()) volume->radius = radius;
  };
  place(sphereZP.get(), length / 2);
  place(sphereZN.get(), -length / 2);
  place(sphereZ0.get(), 0.0f);
}

void CapsuleHelper::OnCreate() {
  host::MeshDisplay* d = sceneObject().GetComponentInChildren<host::MeshDisplay>(true);
  display.reset(d);
  if (d) originalColor = DisplayTint::SharedColor(*d);
}

void CapsuleHelper::UpdateSize() {
  auto* capsule = sceneObject().GetComponent<host::CapsuleVolume>();
  host::MeshDisplay* d = display.get();
  if (!capsule || !d) return;
  float r = capsule->radius;
  // The host height includes both caps: height 2 with radius 0.5 leaves a straight part of 1.
  SizeDisplay(*d, r, capsule->height - 2 * r);
}

void CapsuleHelper::OnFrame() {
  if (host::MeshDisplay* d = display.get())
    DisplayTint::ByHostSleep(*d, sceneObject().GetComponent<host::CapsuleVolume>(), originalColor, sleepingColor);
}

}  // namespace SV
