/*
 * Copies a template object at a chosen pose and scale, and draws a help strip along the bottom
 * edge of the screen.
 */
#include "demos/DemoHelp.h"

#include "host/render/Screen.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Gui.h"

namespace SV {

host::SceneObject* CloneTemplate(host::SceneObject& original, const host::Vec3& position, const host::Quat& rotation,
                                 const host::Vec3& localScale, host::Transform* parent) {
  // The template is only borrowed: its own scale is kept here and put back right after the copy,
  // so later copies find it unchanged.
  const host::Vec3 scale = original.transform().localScale();
  original.transform().SetLocalScale(localScale);
  host::SceneObject* copy = host::SceneObject::Clone(original, position, rotation, parent);
  original.transform().SetLocalScale(scale);
  copy->transform().SetLocalScale(localScale);
  return copy;
}

void DrawDemoHelp(const std::string& text) {
  const float w = float(host::Screen::width()), h = float(host::Screen::height());
  // On a screen 600 pixels high the box spans y = 575 to 600.
  host::Gui::Box(host::Rect(0.0f, h - DEMO_HELP_HEIGHT, w, DEMO_HELP_HEIGHT), text);
}

}  // namespace SV
