/*
 * Simulates a fixed pool of smoke puffs and draws them as quads turned to the camera. OnCreate
 * sizes the pool and builds the mesh, its soft texture and its material. Each fixed step ages and
 * moves the live puffs, then emits new ones at the wheels that slide enough. After each frame the
 * live puffs are written out as quads facing the main camera, so movement runs at the step rate
 * and facing at the frame rate.
 */
#include "game/packages/vehicle/TyreSmoke.h"

#include <algorithm>
#include <cmath>

#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/CarWheel.h"
#include "host/math/Mathf.h"
#include "host/media/Material.h"
#include "host/media/Mesh.h"
#include "host/media/MeshDisplay.h"
#include "host/media/Texture.h"
#include "host/physics/HostBody.h"
#include "host/render/Camera.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace vehicle {

using host::Mathf;
using host::Vec3;

HOST_DEFINE_COMPONENT(TyreSmoke, "vehicle.TyreSmoke") {
  t.Field("car", &TyreSmoke::car);
  t.Field("maxPuffs", &TyreSmoke::maxPuffs);
  t.Field("puffsPerSecond", &TyreSmoke::puffsPerSecond);
  t.Field("minSlide", &TyreSmoke::minSlide);
  t.Field("life", &TyreSmoke::life);
  t.Field("startSize", &TyreSmoke::startSize);
  t.Field("endSize", &TyreSmoke::endSize);
  t.Field("rise", &TyreSmoke::rise);
  t.Field("color", &TyreSmoke::color);
  t.Order(20);  // after the car has moved its wheels
}

void TyreSmoke::OnCreate() {
  maxPuffs = std::clamp(maxPuffs, 1, 2000);
  puffs_.assign(std::size_t(maxPuffs), Puff{});
  vertices_.assign(std::size_t(maxPuffs) * 4, Vec3{});
  colors_.assign(std::size_t(maxPuffs) * 4, host::Color{1, 1, 1, 0});
  std::vector<int> tris;
  std::vector<host::Vec2> uv;
  std::vector<Vec3> normals(std::size_t(maxPuffs) * 4, Vec3::up());
  for (int i = 0; i < maxPuffs; ++i) {
    int b = 4 * i;
    // Triangles, normals and texture coordinates stay the same for the life of the mesh; later
    // updates send only positions and colours.
    tris.insert(tris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  }
  mesh_ = std::make_shared<host::Mesh>();
  mesh_->name = "Tyre smoke";
  mesh_->SetVertices(vertices_);
  mesh_->SetNormals(std::move(normals));
  mesh_->SetUV(std::move(uv));
  mesh_->SetColors(colors_);
  mesh_->SetTriangles(std::move(tris));
  auto* display = sceneObject().GetComponent<host::MeshDisplay>();
  if (!display) display = sceneObject().AddComponent<host::MeshDisplay>();
  display->SetSharedMesh(mesh_);
  auto material = std::make_shared<host::Material>(color, "Tyre smoke");
  material->shading = host::Shading::Unlit;
  // A soft round puff: full in the middle, nothing at the rim.
  constexpr int kSize = 32;
  auto puff = std::make_shared<host::Texture>(kSize, kSize);
  puff->name = "Smoke puff";
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float dx = (x + 0.5f) / kSize * 2.0f - 1.0f, dy = (y + 0.5f) / kSize * 2.0f - 1.0f;
      // d falls from 1 at the centre to 0 at the rim and is clamped to 0 in the corners; the
      // smoothstep below then softens both ends, with 0.5 staying 0.5.
      float d = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
      puff->SetPixel(x, y, host::Color{1, 1, 1, d * d * (3.0f - 2.0f * d)});
    }
  puff->Apply();
  material->mainTexture = puff;
  display->SetSharedMaterial(material);
  display->castShadows = false;
}

int TyreSmoke::alive() const {
  int n = 0;
  for (const Puff& p : puffs_) n += p.life > 0.0f ? 1 : 0;
  return n;
}

// Takes the first free puff, else the one furthest through its life, so a full pool recycles its
// most faded smoke and never grows.
void TyreSmoke::Emit(const Vec3& at, const Vec3& drift, float strength) {
  // Reuse a free puff, or the oldest one.
  Puff* slot = &puffs_[0];
  for (Puff& p : puffs_) {
    if (p.life <= 0.0f) {
      slot = &p;
      break;
    }
    if (p.age / p.life > slot->age / std::max(slot->life, 1e-3f)) slot = &p;
  }
  auto random = [&] {
    seed_ = seed_ * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, giving -0.5 up to but not including 0.5. The life
    // below thus varies from 0.6 to 1.0 times the setting.
    return float(seed_ >> 8) / float(1u << 24) - 0.5f;
  };
  slot->position = at + Vec3{random() * 0.3f, 0.15f, random() * 0.3f};
  slot->velocity = drift + Vec3{random() * 0.8f, rise * (0.7f + random() * 0.6f), random() * 0.8f};
  slot->age = 0.0f;
  slot->life = life * (0.8f + random() * 0.4f);
  slot->strength = strength;
}

void TyreSmoke::OnFixedStep() {
  float dt = host::Time::deltaTime();
  for (Puff& p : puffs_) {
    if (p.life <= 0.0f) continue;
    p.age += dt;
    if (p.age >= p.life) {
      // Zero life marks the slot free for Emit and hidden for OnAfterFrame.
      p.life = 0.0f;
      continue;
    }
    p.position += p.velocity * dt;
    // The min stops a long step from reversing the velocity.
    p.velocity = p.velocity * (1.0f - std::min(1.0f, 1.8f * dt));  // the air slows it
    p.velocity.y += 0.25f * dt;
  }
  // Puffs already in the air were moved above, so they fade out even without a car.
  CarController* c = car.get();
  if (!c) return;
  const auto& wheels = c->wheels();
  carry_.resize(wheels.size(), 0.0f);
  host::HostBody* b = c->body();
  Vec3 carVelocity = b ? b->velocity() : Vec3{};
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const CarWheel* w = wheels[i];
    // Forward skid counts half: with minSlide at 0.3, wheelspin alone must exceed 0.6 to smoke.
    float slide = std::max(w->sidewaysSkid, 0.5f * w->forwardSkid);
    if (!w->grounded || slide <= minSlide || c->speed < 2.0f) {
      carry_[i] = 0.0f;
      continue;
    }
    float strength = Mathf::InverseLerp(minSlide, 1.0f, slide);
    // The carry turns a rate into whole puffs: a full slide at 26 per second with 0.02 s steps
    // adds 0.52 a step, so the first puff comes on the second step and 0.04 is kept.
    carry_[i] += puffsPerSecond * (0.35f + 0.65f * strength) * dt;
    while (carry_[i] >= 1.0f) {
      carry_[i] -= 1.0f;
      Emit(w->hit.point, carVelocity * 0.25f, 0.4f + 0.6f * strength);
    }
  }
}

void TyreSmoke::OnAfterFrame() {
  const host::Camera* cam = host::Camera::main();
  if (!mesh_ || !cam) return;
  Vec3 right = cam->transform().right(), up = cam->transform().up();
  bool any = false;
  for (std::size_t i = 0; i < puffs_.size(); ++i) {
    const Puff& p = puffs_[i];
    const std::size_t b = 4 * i;
    if (p.life <= 0.0f) {
      for (int k = 0; k < 4; ++k) vertices_[b + k] = Vec3{}, colors_[b + k] = host::Color{1, 1, 1, 0};
      continue;
    }
    any = true;
    float t = p.age / p.life;
    // The square root makes a puff swell early: a quarter through its life it is already halfway
    // from startSize to endSize.
    float half = 0.5f * Mathf::Lerp(startSize, endSize, std::sqrt(t));
    // Fades in quickly, out slowly.
    float a = p.strength * Mathf::Clamp01(t * 8.0f) * (1.0f - t) * (1.0f - t);
    Vec3 r = right * half, u = up * half;
    vertices_[b + 0] = p.position - r - u;
    vertices_[b + 1] = p.position + r - u;
    vertices_[b + 2] = p.position + r + u;
    vertices_[b + 3] = p.position - r + u;
    for (int k = 0; k < 4; ++k) colors_[b + k] = host::Color{1, 1, 1, a};
  }
  // hadAny_ allows one more upload after the last puff dies, which clears its quad from the mesh;
  // after that idle frames send nothing.
  if (!any && !hadAny_) return;
  hadAny_ = any;
  mesh_->SetVertices(vertices_);
  mesh_->SetColors(colors_);
}

}  // namespace vehicle
