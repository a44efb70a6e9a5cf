/*
 * Holds small helpers that scenes attach to their objects; they act on the component or object
 * they sit on and share no state. The per-frame ones write straight into an engine joint or body,
 * so values changed while running take effect on the next frame. The scene switcher relies on the
 * demo catalogue both to choose the next scene and to find its file.
 */
#include "demos/DemoTools.h"

#include "demos/DemoCatalog.h"
#include "demos/DemoTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/SVJoint.h"
#include "host/app/Application.h"
#include "host/input/Input.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace SV {

HOST_DEFINE_COMPONENT(SetJointSpringAndDamping, "SV.SetJointSpringAndDamping") {
  t.Field("spring", &SetJointSpringAndDamping::spring, host::InRange(0, 1e9f));
  t.Field("damping", &SetJointSpringAndDamping::damping, host::InRange(0, 1e9f));
  t.Field("joint", &SetJointSpringAndDamping::joint);
}

void SetJointSpringAndDamping::OnStart() {
  // A joint on the same object replaces the one set in the field; the field's joint is used when
  // the object has none of its own.
  if (SVJoint* own = sceneObject().GetComponent<SVJoint>()) joint = own;
}

void SetJointSpringAndDamping::OnFrame() {
  SVJoint* j = joint.get();
  if (!j) return;
  const float h = host::Time::fixedDeltaTime();
  const float denominator = h * spring + damping;
  // The negated test also stops on NaN, which a plain <= 0 would let through to the divisions.
  if (!(denominator > 0.0f)) return;  // both zero: no spring to model, leave the joint as it is
  // With h = 0.02, spring = 100 and damping = 2 the denominator is 4, so cfm = 0.25 and erp = 2 /
  // 4 = 0.5.
  j->cfm = 1.0f / denominator;
  j->erp = h * spring / denominator;
}

HOST_DEFINE_COMPONENT(testrbody, "SV.testrbody") { t.Field("torque", &testrbody::torque); }

void testrbody::OnFrame() {
  if (SVRigidbody* body = sceneObject().GetComponent<SVRigidbody>()) body->AddRelativeTorque(torque);
}

HOST_DEFINE_COMPONENT(DemoSceneSwitcher, "SV.DemoSceneSwitcher") {
  t.Field("sceneToLoad", &DemoSceneSwitcher::sceneToLoad);
}

void DemoSceneSwitcher::OnFrame() {
  using host::Input;
  using host::KeyCode;
  if (!Input::GetKeyUp(KeyCode::KeypadEnter) && !Input::GetKeyUp(KeyCode::Return)) return;
  if (!host::Application::HasCurrent()) return;
  host::Application& app = host::Application::Current();
  // No scene named: the next demo in the menu's order.
  const std::string target = !sceneToLoad.empty() ? sceneToLoad : NextDemo(sceneObject().scene().name());
  if (target.empty()) return;
  // Catalogue demos are loaded by file path; a name outside the catalogue is handed to the
  // application as a scene name.
  if (const int i = FindDemo(target); i >= 0) {
    std::string error;
    app.LoadSceneFile(DemoCatalog()[std::size_t(i)].path, &error);
  } else if (!app.LoadScene(target)) {
    host::Log::Warning("DemoSceneSwitcher: no scene named \"" + target + "\"");
  }
}

HOST_DEFINE_COMPONENT(Destruct, "SV.Destruct") {}

void Destruct::DestroyCurrentPanel() { host::SceneObject::Destroy(&sceneObject()); }

HOST_DEFINE_COMPONENT(CameraSavePosRot, "SV.CameraSavePosRot") {
  t.Field("position", &CameraSavePosRot::position);
  t.Field("eulerAngles", &CameraSavePosRot::eulerAngles);
}

// The demo scenes carry these tools, so they are registered with the scenes'
// controllers.
void RegisterDemoTools() { RegisterDemoTypes(); }

}  // namespace SV
