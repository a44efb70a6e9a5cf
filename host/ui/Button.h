#pragma once
// A button ("host.Button"): clicked when a pointer goes down and comes up
// over it. A click runs the scene-set calls of onClick in order, then the
// listeners added in code. The button catches the pointer over its whole
// rectangle even without a picture; an image or text on the same object is
// tinted by the button's state.
#include <functional>
#include <vector>

#include "host/ui/Selectable.h"
#include "host/ui/UiCall.h"

namespace host {

class Button : public Selectable {
  HOST_COMPONENT(Button)
 public:
  // Settings.
  std::vector<UiCall> onClick;

  // Code listeners, called after the scene calls.
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }

  // Runs the click actions as a press would (interactable or not).
  void Click();
  // Clicks seen since creation (presses and Click calls).
  int clickCount = 0;

  void OnPointerClick() override;

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace host
