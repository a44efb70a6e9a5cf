#include "host/ui/Button.h"

#include "host/scene/ComponentType.h"
#include "host/scene/FieldInfo.h"
#include "host/scene/SceneObject.h"

namespace host {

HOST_DEFINE_COMPONENT(Button, "host.Button") {
  t.Inherits<Selectable>();
  t.Field("onClick", &Button::onClick);
  t.Method("Click", &Button::Click);
}

void Button::Click() {
  ++clickCount;
  std::string who = "button " + ObjectPath(sceneObject());
  // Copies: an action may change the lists (or destroy the button).
  std::vector<UiCall> calls = onClick;
  auto listeners = listeners_;
  for (const UiCall& c : calls) c.Run(who);
  for (auto& l : listeners)
    if (l) l();
}

void Button::OnPointerClick() {
  if (IsInteractable()) Click();
}

}  // namespace host
