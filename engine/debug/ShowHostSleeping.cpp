/*
 * Takes the display's colour at creation, then each frame passes it on with the object's host
 * volume and the sleeping colour to choose the tint.
 */
#include "engine/debug/ShowHostSleeping.h"

#include "engine/debug/DisplayTint.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(ShowHostSleeping, "SV.ShowHostSleeping") {
  t.Field("sleepingColor", &ShowHostSleeping::sleepingColor);
  t.Field("originalColor", &ShowHostSleeping::originalColor);
}

void ShowHostSleeping::OnCreate() {
  host::MeshDisplay* display = sceneObject().GetComponent<host::MeshDisplay>();
  display_.reset(display);
  if (display) originalColor = DisplayTint::SharedColor(*display);
}

void ShowHostSleeping::OnFrame() {
  // The volume is looked up anew each frame, while the display stays the one found at creation.
  if (host::MeshDisplay* display = display_.get())
    DisplayTint::ByHostSleep(*display, sceneObject().GetComponent<host::Volume>(), originalColor, sleepingColor);
}

}  // namespace SV
