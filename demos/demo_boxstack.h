#pragma once
// Throws boxes, spheres, capsules, compound objects and wheels of random size
// onto a pile on key presses ("SV.demo_boxstack"): B, S, C, X and W spawn the
// engine's kinds; with Shift, B, S, C and X spawn the host-physics kinds for
// a side-by-side look at both engines; Delete clears them all.
#include <string>

#include "host/scene/Component.h"

namespace SV {

class demo_boxstack : public host::Component {
  HOST_COMPONENT(demo_boxstack)

 public:
  // Settings: inactive templates the spawns copy
  host::Ref<host::SceneObject> box;          // engine box
  host::Ref<host::SceneObject> hostBox;      // host-physics box
  host::Ref<host::SceneObject> sphere;       // engine sphere
  host::Ref<host::SceneObject> hostSphere;   // host-physics sphere
  host::Ref<host::SceneObject> capsule;      // engine capsule
  host::Ref<host::SceneObject> hostCapsule;  // host-physics capsule
  host::Ref<host::SceneObject> wheel;        // engine wheel
  int numBodies = 0;      // running number of engine spawns
  int numHostBodies = 0;  // running number of host-physics spawns
  host::Ref<host::SceneObject> spawnPoint;  // where objects appear; kept by Delete
  float randomPos = 1.0f;                   // spread of the spawn position

  static constexpr float HOST_DENSITY = 1.0f;
  static constexpr const char* HELP_TEXT =
      "B: box, S: sphere, C: capsule, X: compound object, W: wheel, Shift+B/S/C/X: host-physics box, sphere, "
      "capsule or compound object, Delete: clear";

  // A copy of a template named `name` with a random size, pose and spread
  // around the spawn point, under this object. It is left inactive, so that
  // its kind can finish it (ActivateSpawn) before its set-up runs.
  host::SceneObject* CreateInstance(host::SceneObject* original, const std::string& name);
  // A wheel's size from its scale: r = scale x, s = scale y x 0.3; the scale
  // then goes back to one.
  static host::SceneObject& FitWheel(host::SceneObject& wheel);

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  void OnGui() override;

 private:
  void SpawnHost(bool boxKey, bool capsuleKey, bool sphereKey, bool compoundKey, int n);
  void SpawnEngine(bool boxKey, bool capsuleKey, bool sphereKey, bool compoundKey, bool wheelKey, int n);
  host::SceneObject* Sphere(host::SceneObject* original, const std::string& name);
  host::SceneObject* EngineCapsule(const std::string& name);
  host::SceneObject* HostCapsule(const std::string& name);
  // A new empty object at the spawn point that becomes one body of its parts.
  host::SceneObject* Compound(const std::string& name);
  void Clear();
};

}  // namespace SV
