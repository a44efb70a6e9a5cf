/*
 * Spawns bodies of random size, place and rotation for either physics engine. A spawn goes through
 * fixed stages: CreateInstance makes an inactive copy with a random scale, a shape method turns
 * that scale into valid dimensions, and Activate switches the result on. Compounds run their parts
 * through the first two stages, strip the parts' own bodies and add a single body to the parent
 * before activation. The frame update picks the engine from the Shift key and handles clearing.
 */
#include "demos/demo_boxstack.h"

#include <string>

#include "demos/DemoHelp.h"
#include "demos/DemoTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCapsuleCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "host/input/Input.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Random.h"

namespace SV {

HOST_DEFINE_COMPONENT(demo_boxstack, "SV.demo_boxstack") {
  t.Field("box", &demo_boxstack::box);
  t.Field("hostBox", &demo_boxstack::hostBox);
  t.Field("sphere", &demo_boxstack::sphere);
  t.Field("hostSphere", &demo_boxstack::hostSphere);
  t.Field("capsule", &demo_boxstack::capsule);
  t.Field("hostCapsule", &demo_boxstack::hostCapsule);
  t.Field("wheel", &demo_boxstack::wheel);
  t.Field("numBodies", &demo_boxstack::numBodies);
  t.Field("numHostBodies", &demo_boxstack::numHostBodies);
  t.Field("spawnPoint", &demo_boxstack::spawnPoint);
  t.Field("randomPos", &demo_boxstack::randomPos, host::InRange(0, 1e4f));
}

namespace {

using host::Random;
using host::SceneObject;

// Switches a finished spawn on; a host body gets its mass from density 1 and
// host capsules (a compound's too) fit their displays to their shapes.
SceneObject* Activate(SceneObject* o) {
  // Passing null through lets callers nest the spawn methods without testing for an empty
  // template.
  if (!o) return nullptr;
  o->SetActive(true);
  // Must come after the shape methods, since a mass taken from density depends on the final size.
  if (auto* body = o->GetComponent<host::HostBody>()) body->SetDensity(demo_boxstack::HOST_DENSITY);
  for (CapsuleHelper* helper : o->GetComponentsInChildren<CapsuleHelper>()) helper->UpdateSize();
  return o;
}

// Takes a spawned part into a compound: its own body goes at once, so that
// it joins the compound's single body.
template <class Body>
void AddPart(SceneObject* part, SceneObject& compound) {
  // A part whose template is empty is left out, and the compound is built from the others.
  if (!part) return;
  if (auto* body = part->GetComponent<Body>()) SceneObject::Destroy(body);
  part->transform().SetParent(&compound.transform());
  part->SetActive(true);  // still dormant while the compound is inactive
}

}  // namespace

// The copy is returned still inactive, so the caller can correct its shape before Activate. Null
// comes back for an empty template.
SceneObject* demo_boxstack::CreateInstance(SceneObject* original, const std::string& name) {
  if (!original) return nullptr;
  const float r1 = Random::value(), r2 = Random::value(), r3 = Random::value();
  // Random values from 0 to 1 give sides from 0.1 to 0.6, so no side is ever zero; 0.5 gives 0.35.
  const Vec3 scale{0.5f * r1 + 0.1f, 0.5f * r2 + 0.1f, 0.5f * r3 + 0.1f};
  const Vec3 base = spawnPoint ? spawnPoint->transform().position() : transform().position();
  // The height is never lowered: with randomPos = 2, x and z shift by -2 to 2 but y by 0 to 2, so
  // spawns don't start below the spawn point.
  const Vec3 spread{Random::Range(-randomPos, randomPos), Random::Range(0.0f, randomPos),
                    Random::Range(-randomPos, randomPos)};
  SceneObject* o = CloneTemplate(*original, base + spread, Random::rotation(), scale, &transform());
  o->name = name;
  return o;
}

SceneObject* demo_boxstack::Sphere(SceneObject* original, const std::string& name) {
  SceneObject* o = CreateInstance(original, name);
  if (!o) return nullptr;
  // The random scale differs per axis; x is taken for all three to keep the sphere round.
  const float s = o->transform().localScale().x;
  o->transform().SetLocalScale({s, s, s});
  return o;
}

// The capsule's box volume (1, 1, 1) scaled to (sx, sx, sx + sz / 2): radius
// sx / 2 and sz / 2 between the cap centres.
SceneObject* demo_boxstack::EngineCapsule(const std::string& name) {
  SceneObject* o = CreateInstance(capsule.get(), name);
  if (!o) return nullptr;
  const Vec3 s = o->transform().localScale();
  // A random scale with x = 0.4 and z = 0.2 becomes (0.4, 0.4, 0.5): radius 0.2, and 0.5 - 2 * 0.2
  // = 0.1 between the cap centres. Adding s.x keeps the length at least the diameter.
  o->transform().SetLocalScale({s.x, s.x, s.x + s.z * 0.5f});
  return o;
}

// The same capsule for the host: the sizes go into its shape, not its scale.
SceneObject* demo_boxstack::HostCapsule(const std::string& name) {
  SceneObject* o = CreateInstance(hostCapsule.get(), name);
  if (!o) return nullptr;
  const Vec3 s = o->transform().localScale();
  if (auto* shape = o->GetComponent<host::CapsuleVolume>()) {
    // The random scale serves here as a source of numbers: x = 0.4 and z = 0.2 give radius 0.2 and
    // height 0.5, caps included.
    shape->radius = s.x * 0.5f;
    shape->height = s.x + s.z * 0.5f;
  }
  // Reset once the sizes are in the shape, or they would be applied a second time through the
  // scale.
  o->transform().SetLocalScale({1, 1, 1});
  return o;
}

// Makes the empty parent of a compound. It stays inactive while parts are added, so they don't
// wake one by one, and it sits at the spawn point without spread because the parts bring their
// own.
SceneObject* demo_boxstack::Compound(const std::string& name) {
  SceneObject* c = SceneObject::Create(name, &transform());
  c->SetActive(false);
  c->transform().SetPosition(spawnPoint ? spawnPoint->transform().position() : transform().position());
  return c;
}

void demo_boxstack::OnEnable() { ClaimDemoControls(true); }  // W, S and C are spawn keys, not camera keys
void demo_boxstack::OnDisable() { ClaimDemoControls(false); }

void demo_boxstack::OnFrame() {
  using host::Input;
  using host::KeyCode;
  // Taken before any spawn, so the parts of a compound and several keys pressed in one frame share
  // a number.
  const int n = numBodies;
  const bool b = Input::GetKeyDown(KeyCode::B), c = Input::GetKeyDown(KeyCode::C), s = Input::GetKeyDown(KeyCode::S),
             x = Input::GetKeyDown(KeyCode::X);
  if (Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift))
    SpawnHost(b, c, s, x, n);
  else
    SpawnEngine(b, c, s, x, Input::GetKeyDown(KeyCode::W), n);
  // Comes after spawning, so pressing Delete together with a spawn key clears the new body as
  // well.
  if (Input::GetKeyDown(KeyCode::Delete)) Clear();
}

void demo_boxstack::SpawnHost(bool boxKey, bool capsuleKey, bool sphereKey, bool compoundKey, int n) {
  const std::string num = std::to_string(n);
  // The keys are tested independently, so several pressed in one frame spawn one body each.
  if (boxKey) {
    Activate(CreateInstance(hostBox.get(), "Host Box " + std::to_string(numHostBodies)));
    numHostBodies += 1;
  }
  if (capsuleKey) {
    Activate(HostCapsule("Host Capsule " + num));
    numHostBodies += 1;
  }
  if (sphereKey) {
    Activate(Sphere(hostSphere.get(), "Host Sphere " + num));
    numHostBodies += 1;
  }
  if (compoundKey) {
    // The order matters: parts first, each losing its own body, then the shared body, then
    // activation, so that the body wakes with its parts already beneath it.
    SceneObject* compound = Compound("Host Compound " + num);
    AddPart<host::HostBody>(Sphere(hostSphere.get(), "Host Sphere " + num), *compound);
    AddPart<host::HostBody>(HostCapsule("Host Capsule " + num), *compound);
    AddPart<host::HostBody>(CreateInstance(hostBox.get(), "Host Box " + num), *compound);
    compound->AddComponent<host::HostBody>();
    Activate(compound);
    numHostBodies += 1;
  }
}

void demo_boxstack::SpawnEngine(bool boxKey, bool capsuleKey, bool sphereKey, bool compoundKey, bool wheelKey,
                                int n) {
  const std::string num = std::to_string(n);
  if (boxKey) {
    Activate(CreateInstance(box.get(), "Box " + num));
    numBodies += 1;
  }
  if (sphereKey) {
    Activate(Sphere(sphere.get(), "Sphere " + num));
    numBodies += 1;
  }
  if (capsuleKey) {
    Activate(EngineCapsule("Capsule " + num));
    numBodies += 1;
  }
  if (compoundKey) {
    SceneObject* compound = Compound("Compound " + num);
    AddPart<SVRigidbody>(Sphere(sphere.get(), "Sphere " + num), *compound);
    AddPart<SVRigidbody>(EngineCapsule("Capsule " + num), *compound);
    AddPart<SVRigidbody>(CreateInstance(box.get(), "Box " + num), *compound);
    // Added while the compound is still inactive, after the parts' own bodies were handed to
    // Destroy.
    compound->AddComponent<SVRigidbody>();
    Activate(compound);
    numBodies += 1;
  }
  if (wheelKey) {
    // FitWheel needs a real object, so the empty template is caught here, before the reference is
    // formed.
    if (SceneObject* o = CreateInstance(wheel.get(), "Wheel " + num)) Activate(&FitWheel(*o));
    numBodies += 1;
  }
}

// Moves the random scale into the wheel collider's fields: a scale with x = 0.5 and y = 0.4 gives
// r = 0.5 and s = 0.12, and z is not used. The scale then returns to 1 so the sizes don't count
// twice.
SceneObject& demo_boxstack::FitWheel(SceneObject& o) {
  const Vec3 scale = o.transform().localScale();
  if (auto* w = o.GetComponent<SVWheelCollider>()) {
    w->r = scale.x;
    w->s = scale.y * 0.3f;
  }
  o.transform().SetLocalScale({1, 1, 1});
  return o;
}

void demo_boxstack::Clear() {
  // The spawn point may be a child of this object; it is spared so that later spawns still have
  // their place.
  host::Transform* keep = spawnPoint ? &spawnPoint->transform() : nullptr;
  // Runs from the last child down, so removing one doesn't shift the indices still to be visited.
  for (int i = transform().childCount() - 1; i >= 0; --i) {
    host::Transform* child = transform().GetChild(i);
    if (child != keep) SceneObject::Destroy(&child->sceneObject());
  }
  // Names start from 0 again, which can't clash with the spawns just cleared.
  numBodies = 0;
  numHostBodies = 0;
}

void demo_boxstack::OnGui() { DrawDemoHelp(HELP_TEXT); }

}  // namespace SV
