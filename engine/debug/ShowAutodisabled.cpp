/*
 * Takes the display's colour at creation, then each frame passes it on with the object's layer and
 * the disabled colour to choose the tint.
 */
#include "engine/debug/ShowAutodisabled.h"

#include "engine/debug/DisplayTint.h"
#include "host/media/MeshDisplay.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(ShowAutodisabled, "SV.ShowAutodisabled") {
  t.Field("disabledColor", &ShowAutodisabled::disabledColor);
  t.Field("originalColor", &ShowAutodisabled::originalColor);
}

void ShowAutodisabled::OnCreate() {
  host::MeshDisplay* display = sceneObject().GetComponentInChildren<host::MeshDisplay>(true);
  display_.reset(display);
  // Replaces any value set in the field; without a display the field is kept and OnFrame does
  // nothing.
  if (display) originalColor = DisplayTint::SharedColor(*display);
}

void ShowAutodisabled::OnFrame() {
  if (host::MeshDisplay* display = display_.get())
    DisplayTint::ByLayer(*display, sceneObject().layer, originalColor, disabledColor);
}

}  // namespace SV
