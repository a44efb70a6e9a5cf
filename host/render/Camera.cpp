/*
 * Keeps the shared list of enabled cameras and converts points between world space and screen
 * pixels. The enable and disable hooks maintain the list that main() and DrawOrder() read.
 * Conversions start from pixelRect(), which reads the current Screen size on each call, so a
 * resize takes effect without any cached state to refresh. The orthographic flag selects the
 * formula in the projection and in the point and ray conversions.
 */
#include "host/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "host/render/Screen.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace host {
namespace {
// Non-owning pointers, built on first use. A camera has to leave the list before it is freed.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> list;
  return list;
}
void Remove(Camera* c) {
  auto& l = Enabled();
  l.erase(std::remove(l.begin(), l.end(), c), l.end());
}
}  // namespace

HOST_DEFINE_COMPONENT(Camera, "host.Camera") {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("orthographic", &Camera::orthographic);
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("depth", &Camera::depth);
  t.Field("clearFlags", &Camera::clearFlags);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("rect", &Camera::rect);
}

const std::vector<Camera*>& Camera::allCameras() { return Enabled(); }

std::vector<Camera*> Camera::DrawOrder() {
  std::vector<Camera*> out = Enabled();
  // Sorts a copy, because main() depends on the shared list staying in enabling order. Equal
  // depths keep that order.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

Camera* Camera::main() {
  for (Camera* c : Enabled())
    if (c->sceneObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::OnEnable() {
  // The search prevents a second entry, which DrawOrder() would return twice.
  if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}
void Camera::OnDisable() { Remove(this); }
void Camera::OnDestroy() { Remove(this); }

Vec4 Camera::pixelRect() const {
  float w = float(Screen::width()), h = float(Screen::height());
  auto clamp01 = [](float v) { return std::isfinite(v) ? Mathf::Clamp01(v) : 0.0f; };
  float x0 = clamp01(rect.x), y0 = clamp01(rect.y);
  // Clamps the far edges rather than the size, so a rect partly off screen is cut: x -0.25 with
  // width 0.5 covers 0 to 0.25, or 320 of 1280 pixels.
  float x1 = clamp01(rect.x + rect.z), y1 = clamp01(rect.y + rect.w);
  // The one-pixel minimum keeps the divisions by width and height in aspect() and the screen
  // conversions away from zero.
  return {x0 * w, y0 * h, std::max(1.0f, (x1 - x0) * w), std::max(1.0f, (y1 - y0) * h)};
}

float Camera::aspect() const {
  Vec4 r = pixelRect();
  return r.z / r.w;
}

Mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  Mat4 camToWorld = Mat4::TRS(t.position(), t.rotation(), Vec3::one());
  // Flips z after the inverse: a point 5 units ahead, at z = 5, ends up at z = -5.
  return Mat4::Scale({1, 1, -1}) * camToWorld.inverse();
}

Mat4 Camera::projectionMatrix() const {
  float n = std::max(nearClipPlane, 1e-4f);
  // Keeps far beyond near so the depth range is never empty: near 0.3 with far 0.1 gives far
  // 0.3003.
  float f = std::max(farClipPlane, n * 1.001f);
  if (orthographic) {
    float hh = orthographicSize, hw = orthographicSize * aspect();
    return Mat4::Ortho(-hw, hw, -hh, hh, n, f);
  }
  float fov = Mathf::Clamp(fieldOfView, 0.01f, 179.0f);
  return Mat4::Perspective(fov, aspect(), n, f);
}

Ray Camera::ViewportPointToRay(const Vec3& vp) const {
  const Transform& t = transform();
  float nx = vp.x * 2.0f - 1.0f, ny = vp.y * 2.0f - 1.0f;
  float n = std::max(nearClipPlane, 1e-4f);
  if (orthographic) {
    Vec3 local{nx * orthographicSize * aspect(), ny * orthographicSize, n};
    return Ray(t.position() + t.rotation() * local, t.forward());
  }
  float ty = std::tan(Mathf::Clamp(fieldOfView, 0.01f, 179.0f) * Mathf::Deg2Rad * 0.5f);
  Vec3 local{nx * ty * aspect(), ny * ty, 1.0f};
  Vec3 dir = t.rotation() * local;
  // dir still has a forward component of 1 here, so dir * n lies at depth n even off centre. Ray
  // normalises its own copy afterwards.
  return Ray(t.position() + dir * n, dir);  // starts on the near plane
}

Ray Camera::ScreenPointToRay(const Vec3& sp) const {
  Vec4 r = pixelRect();
  return ViewportPointToRay({(sp.x - r.x) / r.z, (sp.y - r.y) / r.w, 0.0f});
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  // Cameras measure in world units, whatever their transform's scale.
  Vec3 rel = Quat::Inverse(transform().rotation()) * (world - transform().position());
  Vec4 r = pixelRect();
  float vx, vy;
  if (orthographic) {
    vx = rel.x / (orthographicSize * aspect());
    vy = rel.y / orthographicSize;
  } else {
    float ty = std::tan(Mathf::Clamp(fieldOfView, 0.01f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    // Avoids dividing by zero in the camera's plane. Points behind keep their negative z, which
    // mirrors x and y, so callers need the returned z to tell them apart.
    float z = std::fabs(rel.z) > 1e-20f ? rel.z : 1e-20f;
    vx = rel.x / (z * ty * aspect());
    vy = rel.y / (z * ty);
  }
  return {r.x + (vx * 0.5f + 0.5f) * r.z, r.y + (vy * 0.5f + 0.5f) * r.w, rel.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& sp) const {
  Vec4 r = pixelRect();
  float nx = ((sp.x - r.x) / r.z) * 2.0f - 1.0f, ny = ((sp.y - r.y) / r.w) * 2.0f - 1.0f;
  Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, sp.z};
  } else {
    float ty = std::tan(Mathf::Clamp(fieldOfView, 0.01f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    // Undoes the perspective divide of WorldToScreenPoint() by scaling with depth, measured along
    // the view axis and not along the ray. A depth of 0 gives the camera's position for every
    // pixel.
    local = {nx * ty * aspect() * sp.z, ny * ty * sp.z, sp.z};
  }
  return transform().position() + transform().rotation() * local;
}

}  // namespace host
