/*
 * Moves and turns camera objects from mouse, keyboard and axis input, in four independent styles.
 * Mouse control edits the transform directly in OnFrame, working from the mouse position saved on
 * the previous frame. The other three run in OnAfterFrame and keep their own target position or
 * accumulated angles, which they limit first and then write to the transform. Two of them take
 * their starting position from the transform in OnStart, so that has to come before their first
 * update.
 */
#include "demos/DemoCameras.h"

#include "engine/core/SVEngine.h"
#include "host/input/Input.h"
#include "host/physics/Physics.h"
#include "host/render/Camera.h"
#include "host/render/Screen.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace SV {

using host::Input;
using host::KeyCode;
using host::Mathf;

namespace {
// The limits hold the lower bound in x and the upper bound in y.
float ClampTo(float v, const Vec2& limits) { return Mathf::Clamp(v, limits.x, limits.y); }
// Gives -1, 0 or 1; holding both keys cancels to 0.
float KeyAxis(KeyCode negative, KeyCode positive) {
  return (Input::GetKey(positive) ? 1.0f : 0.0f) - (Input::GetKey(negative) ? 1.0f : 0.0f);
}
}  // namespace

// ---- MouseCameraControl ---------------------------------------------------

HOST_DEFINE_COMPONENT(MouseCameraControl, "SV.MouseCameraControl") {
  t.Field("controlType", &MouseCameraControl::controlType);
  t.Field("rotationSpeed", &MouseCameraControl::rotationSpeed);
  t.Field("translationSpeed", &MouseCameraControl::translationSpeed);
  t.Field("translationSpeedKeyboard", &MouseCameraControl::translationSpeedKeyboard);
  t.Field("wheelSpeed", &MouseCameraControl::wheelSpeed);
}

namespace {
bool ControlHeld() { return Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl); }
}  // namespace

// Control scales mouse dragging and the wheel, while rotation keeps its speed.
float MouseCameraControl::TranslationSpeed() const {
  return translationSpeed * (ControlHeld() ? CONTROL_FACTOR : 1.0f);
}
float MouseCameraControl::WheelSpeed() const { return wheelSpeed * (ControlHeld() ? CONTROL_FACTOR : 1.0f); }

void MouseCameraControl::OnFrame() {
  host::Transform& t = transform();
  const Vec3 mouse = Input::mousePosition();
  if (focusFramesLeft_ > 0 && --focusFramesLeft_ == 0) focusWasLost = false;

  host::Camera* camera = sceneObject().GetComponent<host::Camera>();
  // Dragging and the wheel need focus and an enabled camera on this same object. The keyboard
  // movement further down is outside this test.
  if (hasFocus && !focusWasLost && camera && camera->enabled()) {
    const Vec3 d = mouse - mousePreviousPosition;
    const auto pan = [&] {
      // The camera moves against the mouse, so the view seems to be dragged along with the cursor.
      // Vertical movement follows the world's up axis even when the camera is tilted.
      t.SetPosition(t.position() - t.right() * (d.x * TranslationSpeed()) -
                    Vec3::up() * (d.y * TranslationSpeed()));
    };
    Vec3 euler = t.eulerAngles();
    // The two styles use different buttons and opposite rotation signs. Within each, the else-if
    // chain allows one kind of drag per frame, with rotation taking priority.
    if (controlType == ControlType::EditorStyle) {
      if (Input::GetMouseButton(1)) {
        euler.x -= d.y * rotationSpeed;
        euler.y += d.x * rotationSpeed;
        t.SetEulerAngles(euler);
      } else if (Input::GetMouseButton(2)) {
        pan();
      }
    } else {
      if (Input::GetMouseButton(0)) {
        euler.x += d.y * rotationSpeed;
        euler.y -= d.x * rotationSpeed;
        t.SetEulerAngles(euler);
      } else if (Input::GetMouseButton(1)) {
        // Flattening and normalizing forward lets the drag slide over the ground plane at the same
        // speed whatever the pitch, instead of diving along the view direction.
        Vec3 flat = t.forward();
        flat.y = 0.0f;
        flat = flat.normalized();
        t.SetPosition(t.position() - t.right() * (d.x * TranslationSpeed()) - flat * (d.y * TranslationSpeed()));
      } else if (Input::GetMouseButton(2)) {
        pan();
      }
    }
    // Reads the position and forward again, so the wheel follows any rotation or pan made above.
    // The scroll amount is already a per-frame change and isn't multiplied by frame time.
    t.SetPosition(t.position() + t.forward() * (Input::mouseScrollDelta().y * WheelSpeed()));
  }

  // The keyboard moves at its own speed, Control or not.
  const Vec3 local = Vec3{KeyAxis(KeyCode::LeftArrow, KeyCode::RightArrow), 0.0f,
                          KeyAxis(KeyCode::DownArrow, KeyCode::UpArrow)};
  // Arrow keys follow the camera's own axes and the page keys the world's up axis. The sum isn't
  // normalized, so two directions together move faster than one.
  const Vec3 v = t.TransformVector(local) + Vec3::up() * KeyAxis(KeyCode::PageDown, KeyCode::PageUp);
  t.SetPosition(t.position() + v * (translationSpeedKeyboard * host::Time::deltaTime()));

  // Saved even on frames that ignore the mouse, so the next delta covers a single frame and not
  // the whole ignored stretch.
  mousePreviousPosition = mouse;
  if (SVEngine* world = SVEngine::Instance()) world->DrawContactGeoms();
}

void MouseCameraControl::OnFocusChanged(bool focused) {
  // Drops whatever distance the mouse travelled while focus was elsewhere. A repeated focus event
  // without a loss in between doesn't restart the countdown.
  mousePreviousPosition = Input::mousePosition();
  if (focused && !hasFocus) {
    // The first mouse delta after a focus switch jumps: ignore two frames.
    focusWasLost = true;
    focusFramesLeft_ = 2;
  }
  hasFocus = focused;
}

// ---- RTSCamera ------------------------------------------------------------

HOST_DEFINE_COMPONENT(RTSCamera, "SV.RTSCamera") {
  t.Field("scrollZone", &RTSCamera::scrollZone);
  t.Field("sensitivity", &RTSCamera::sensitivity);
  t.Field("smoothFactor", &RTSCamera::smoothFactor, host::InRange(0, 1));
  t.Field("moveLimitsX", &RTSCamera::moveLimitsX);
  t.Field("scrollLimitsY", &RTSCamera::scrollLimitsY);
  t.Field("moveLimitsZ", &RTSCamera::moveLimitsZ);
  t.Field("useCursor", &RTSCamera::useCursor);
}

// Starting the target at the current place keeps the camera from gliding off towards a default
// position.
void RTSCamera::OnStart() { desiredPosition = transform().position(); }

void RTSCamera::OnAfterFrame() {
  const float step = sensitivity * host::Time::deltaTime();
  float x = 0.0f, z = 0.0f;
  if (useCursor) {
    currentPosition = Vec3{0, 0, 0};
    const Vec3 m = Input::mousePosition();
    const float w = float(host::Screen::width()), h = float(host::Screen::height());
    // On a 1920-pixel-wide screen with a scrollZone of 30, x below 30 moves left and x above 1890
    // moves right; between them the camera rests. The vertical test drives z the same way.
    if (m.x < scrollZone) x = -step;
    else if (m.x > w - scrollZone) x = step;
    if (m.y < scrollZone) z = -step;
    else if (m.y > h - scrollZone) z = step;
  } else {
    x = Input::GetAxis("Horizontal") * step;
    z = Input::GetAxis("Vertical") * step;
  }
  // Positive scroll lowers the target height.
  const float y = -(Input::GetAxis("Mouse ScrollWheel") * step);
  desiredPosition += Vec3{x, y, z};
  // Limiting the target, not the transform, stops it from running on past an edge, so reversing
  // direction responds at once.
  desiredPosition.x = ClampTo(desiredPosition.x, moveLimitsX);
  desiredPosition.y = ClampTo(desiredPosition.y, scrollLimitsY);
  desiredPosition.z = ClampTo(desiredPosition.z, moveLimitsZ);
  // Covers a fixed share of the remaining distance each frame: with smoothFactor 0.1, a gap of 10
  // shrinks to 9, then 8.1. A factor of 0 never moves and 1 jumps straight there.
  transform().SetPosition(Vec3::Lerp(transform().position(), desiredPosition, smoothFactor));
}

// ---- MTPCamera ------------------------------------------------------------

HOST_DEFINE_COMPONENT(MTPCamera, "SV.MTPCamera") {
  t.Field("sensitivity", &MTPCamera::sensitivity);
  t.Field("offset", &MTPCamera::offset);
  t.Field("rotationLimitsX", &MTPCamera::rotationLimitsX);
  t.Field("rotationLimitsY", &MTPCamera::rotationLimitsY);
  t.Field("limitXRotation", &MTPCamera::limitXRotation);
  t.Field("limitYRotation", &MTPCamera::limitYRotation);
  t.Field("useMousePosition", &MTPCamera::useMousePosition);
}

void MTPCamera::OnAfterFrame() {
  // Acts on every frame the button is held, so the camera keeps up with a moving object while the
  // ray still hits it.
  if (Input::GetButton("Fire1")) {
    if (host::Camera* camera = host::Camera::main()) {
      // Without the mouse the ray goes through the pixel (0.5, 0.5), as the
      // scenes were tuned with.
      const Vec3 screenPoint = useMousePosition ? Input::mousePosition() : Vec3{0.5f, 0.5f, 0.0f};
      const host::Ray ray = camera->ScreenPointToRay(screenPoint);
      host::RaycastHit hit;
      // Jumps to the hit object's own position plus offset, not to the point that was hit. A miss
      // leaves the camera where it is.
      if (host::Physics::Raycast(ray.origin, ray.direction, hit))
        if (host::Transform* target = hit.transform()) transform().SetPosition(target->position() + offset);
    }
  }
  const float dt = host::Time::deltaTime();
  // The x member collects horizontal mouse movement and y vertical movement, so they are passed to
  // Euler in swapped order below, with roll fixed at 0.
  cameraRotation.x += Input::GetAxis("Mouse X") * sensitivity * dt;
  cameraRotation.y -= Input::GetAxis("Mouse Y") * sensitivity * dt;
  // The accumulated angle itself is limited, so pushing on against a limit builds up no excess to
  // undo later.
  if (limitXRotation) cameraRotation.x = ClampTo(cameraRotation.x, rotationLimitsX);
  if (limitYRotation) cameraRotation.y = ClampTo(cameraRotation.y, rotationLimitsY);
  transform().SetRotation(host::Quat::Euler(cameraRotation.y, cameraRotation.x, 0.0f));
}

// ---- FlyCamera2D ----------------------------------------------------------

HOST_DEFINE_COMPONENT(FlyCamera2D, "SV.FlyCamera2D") {
  t.Field("sensitivity", &FlyCamera2D::sensitivity);
  t.Field("normalMoveSpeed", &FlyCamera2D::normalMoveSpeed);
  t.Field("slowMoveSpeed", &FlyCamera2D::slowMoveSpeed);
  t.Field("fastMoveSpeed", &FlyCamera2D::fastMoveSpeed);
  t.Field("offset", &FlyCamera2D::offset);
  t.Field("moveLimitsX", &FlyCamera2D::moveLimitsX);
  t.Field("moveLimitsY", &FlyCamera2D::moveLimitsY);
}

void FlyCamera2D::OnStart() { position = transform().position(); }

void FlyCamera2D::OnAfterFrame() {
  float speed = normalMoveSpeed;
  // The fast and slow settings are multipliers, not speeds: a normal speed of 10 with a fast value
  // of 3 gives 30. Shift wins when both keys are held.
  if (Input::GetKey(KeyCode::LeftShift)) speed *= fastMoveSpeed;
  else if (Input::GetKey(KeyCode::LeftControl)) speed *= slowMoveSpeed;
  const float dt = host::Time::deltaTime();
  // The limits apply before the offset: an upper limit of 50 and an offset of 5 let the camera
  // reach 55.
  position.x = ClampTo(position.x + speed * Input::GetAxis("Horizontal") * dt, moveLimitsX);
  position.y = ClampTo(position.y + speed * Input::GetAxis("Vertical") * dt, moveLimitsY);
  // The offset is added only on output and never stored in position, so it doesn't pile up from
  // frame to frame.
  transform().SetPosition(position + offset);
}

}  // namespace SV
