#include "demos/demo_friction.h"

#include <string>

#include "demos/DemoHelp.h"
#include "engine/bodies/SVMassBehaviour.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(demo_friction, "SV.demo_friction") { t.Field("box", &demo_friction::box); }

void demo_friction::OnCreate() {
  if (SVEngine* world = SVEngine::Instance()) world->Gravity = Vec3{0.0f, -GRAVITY, 0.0f};
  host::SceneObject* original = box.get();
  if (!original) return;
  for (int i = 0; i < N1; ++i) {
    for (int j = 0; j < N2; ++j) {
      host::SceneObject* b =
          CloneTemplate(*original, Vec3{2.0f * LENGTH * i, HEIGHT * 0.5f, 2.0f * LENGTH * j}, Quat::identity(),
                        Vec3{LENGTH, HEIGHT, LENGTH}, &transform());
      b->name = "body " + std::to_string(i) + "," + std::to_string(j);
      if (auto* rb = b->GetComponent<SVRigidbody>()) rb->autoDisable.enabled = false;
      if (auto* mb = b->GetComponent<SVMassBehaviour>()) {
        mb->value = Mass(j);
        mb->computeMode = ComputeMode::ValueIsFinalMass;
      }
      b->SetActive(true);
      body[i][j] = b;
    }
  }
}

// The push is a steady force, so it goes in once per fixed step: forces added
// in the frame hook pile up until the next step, which would scale the push
// with the frame rate (2.4 times at 120 frames a second).
void demo_friction::OnFixedStep() {
  for (int i = 0; i < N1; ++i)
    for (int j = 0; j < N2; ++j)
      if (host::SceneObject* b = body[i][j].get())
        if (auto* rb = b->GetComponent<SVRigidbody>()) rb->AddForce(Vec3{Push(i), 0.0f, 0.0f});
}

void demo_friction::OnGui() { DrawDemoHelp(HELP_TEXT); }

}  // namespace SV
