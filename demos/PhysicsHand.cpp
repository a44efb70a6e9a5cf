/*
 * Lets the mouse drag bodies of either physics engine. A click, seen in the frame update, picks a
 * body and stores the hit point in that body's own frame together with its distance. The fixed
 * step then applies spring and damping forces at that point until the button is up. At most one of
 * the two body references is set after a pick, and both are empty after a release.
 */
#include "demos/PhysicsHand.h"

#include <vector>

#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVRayCollider.h"
#include "engine/core/SVEngine.h"
#include "engine/debug/SVGUI.h"
#include "host/input/Input.h"
#include "host/physics/HostBody.h"
#include "host/physics/Physics.h"
#include "host/render/Camera.h"
#include "host/render/LineDisplay.h"
#include "host/render/Screen.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"
#include "host/ui/Gui.h"

namespace SV {

HOST_DEFINE_COMPONENT(PhysicsHand, "SV.PhysicsHand") {
  t.Field("rayCollider", &PhysicsHand::rayCollider);
  t.Field("lineRenderer", &PhysicsHand::lineRenderer);
  t.Field("force", &PhysicsHand::force, host::InRange(0, 1e9f));
  t.Field("friction", &PhysicsHand::friction, host::InRange(0, 1e9f));
  t.Field("showHelp", &PhysicsHand::showHelp);
}

void PhysicsHand::OnCreate() {
  rayCollider = sceneObject().GetComponent<SVRayCollider>();
  lineRenderer = sceneObject().GetComponent<host::LineDisplay>();
  // The world must not collide the picking ray by itself.
  if (rayCollider) rayCollider->SetEnabled(false);
}

void PhysicsHand::OnStart() { ShowLine(false); }

void PhysicsHand::ShowLine(bool on) {
  if (lineRenderer) lineRenderer->SetEnabled(on);
}

void PhysicsHand::OnFrame() {
  if (host::Input::GetMouseButtonDown(0)) Pick(host::Input::mousePosition());
  // What the hand holds is named on screen, in red like the carrying hand's held objects.
  host::Component* held = svRigidBody ? static_cast<host::Component*>(svRigidBody.get()) : hostRigidBody.get();
  if (SVGUI* gui = SVGUI::Instance(); gui && held) gui->AddTextU(held->sceneObject().name, host::Color::red(), 0.0f);
}

void PhysicsHand::Pick(const Vec3& mousePosition) {
  host::Camera* camera = host::Camera::main();
  SVRayCollider* ray = rayCollider.get();
  if (!camera || !ray) return;
  const host::Ray r = camera->ScreenPointToRay(mousePosition);
  // This object is moved onto the camera ray so that the ray collider it carries lies along the
  // line being tested.
  transform().SetPosition(r.origin);
  transform().SetForward(r.direction);
  // Starting from the largest float lets the first hit at any ordinary distance win. The old pick
  // is dropped too, so a click on empty space leaves nothing held.
  currentDistance = NO_DISTANCE;
  svRigidBody.reset();
  hostRigidBody.reset();

  const Vec3 origin = transform().position();
  if (SVEngine* world = SVEngine::Instance()) {
    for (SVCollider* c : world->Colliders()) {
      if (!c || c == ray) continue;
      // Emptied for each pair, so the front contact read below belongs to this collider and not to
      // an earlier one.
      collision.contactGeoms.clear();
      if (collision.Collide(ray, c) <= 0 || collision.contactGeoms.empty()) continue;
      const Vec3 hit = collision.contactGeoms.front().pos;
      const float d = (hit - origin).magnitude();
      SVRigidbody* body = c->svRigidbody.get();
      // Colliders without a body are passed over and don't block the ray, so a body behind fixed
      // geometry can still be picked.
      if (d < currentDistance && body) {
        currentDistance = d;
        svRigidBody = body;
        // Stored in the body's frame, so the grabbed spot stays the same on the body while it
        // moves and turns.
        anchor = body->transform().InverseTransformPoint(hit);
      }
    }
    collision.Clear();
  }

  // A host body nearer than the engine's pick wins.
  static thread_local std::vector<host::RaycastHit> hits;
  host::Physics::RaycastAll(r.origin, r.direction, ray->length, host::PhysicsLayers::AllLayers, hits);
  for (const host::RaycastHit& h : hits) {
    // With >=, a host body at exactly the engine pick's distance loses. The distance is lowered
    // with each accepted hit, so the hits need not arrive sorted.
    if (h.distance >= currentDistance || !h.body || h.body->isKinematic) continue;
    currentDistance = h.distance;
    hostRigidBody = h.body;
    anchor = h.body->transform().InverseTransformPoint(h.point);
    svRigidBody.reset();
  }
}

void PhysicsHand::Release() {
  svRigidBody.reset();
  hostRigidBody.reset();
  anchor = Vec3{0, 0, 0};
  currentDistance = NO_DISTANCE;
  ShowLine(false);
}

void PhysicsHand::OnFixedStep() {
  // The button's state is polled here, so letting go takes effect at the next fixed step, which
  // also hides the line.
  if (!host::Input::GetMouseButton(0)) {
    Release();
    return;
  }
  SVRigidbody* sv = svRigidBody.get();
  host::HostBody* hb = hostRigidBody.get();
  host::Camera* camera = host::Camera::main();
  if ((!sv && !hb) || !camera) return;

  const host::Ray r = camera->ScreenPointToRay(host::Input::mousePosition());
  // The point under the cursor at the picked distance. It is worked out afresh each step, so the
  // target follows both the mouse and the camera.
  const Vec3 target = r.GetPoint(currentDistance);
  const Vec3 p = sv ? sv->transform().TransformPoint(anchor) : hb->transform().TransformPoint(anchor);
  // The pull grows with the gap: with force = 0.1, a point 10 units from its target is pulled with
  // 1.
  const Vec3 pull = (target - p) * force;
  host::DebugLines::DrawLine(p, target, host::Color::white());
  if (sv) {
    sv->AddForceAtPosition(pull, p);
    // The minus sign turns the force against the point's velocity, which damps the spring. Acting
    // at p and not at the centre, both forces can also turn the body.
    sv->AddForceAtPosition(sv->GetPointVel(p) * -friction, p);
  } else {
    hb->AddForceAtPosition(pull, p);
    hb->AddForceAtPosition(hb->GetPointVelocity(p) * -friction, p);
  }
  if (host::LineDisplay* line = lineRenderer.get()) {
    // Both ends are world positions, while this object itself sits at the camera, so the line must
    // not be drawn relative to it.
    line->useWorldSpace = true;
    line->SetPositions({target, p});
    ShowLine(true);
  }
}

void PhysicsHand::OnGui() {
  if (!showHelp) return;
  const float w = float(host::Screen::width()), h = float(host::Screen::height());
  host::Gui::Box(host::Rect(0.0f, h - HELP_HEIGHT, w, HELP_HEIGHT), HELP_TEXT);
}

}  // namespace SV
