#pragma once
// A headless host with one canvas at a known screen size, and pointer helpers
// that feed Input the way a backend does between frames.
#include <gtest/gtest.h>

#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/input/Input.h"
#include "host/render/Screen.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Canvas.h"
#include "host/ui/UiRect.h"
#include "host/ui/UiSystem.h"

namespace host::test {

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    RegisterHostTypes();
    Input::Reset();
    UiSystem::Instance().Reset();
    Screen::SetSize(1280, 720);
    canvasObject = host.Create("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
  }
  ~UiTest() override {
    Input::Reset();
    UiSystem::Instance().Reset();
    Screen::SetSize(1280, 720);
  }

  // A widget with a fixed rectangle (reference pixels, from the parent's bottom left).
  SceneObject* Widget(const std::string& name, const Rect& r, SceneObject* parent = nullptr) {
    SceneObject* o = host.Create(name, &(parent ? parent : canvasObject)->transform());
    auto* u = o->AddComponent<UiRect>();
    u->Place({0, 0}, {r.x, r.y}, {r.width, r.height});
    u->pivot = {0, 0};
    return o;
  }

  // One frame with the pointer moved to p and the left button set as given.
  void MouseFrame(Vec2 p, bool down) {
    Input::SetMousePosition(p);
    Input::SetMouseButton(0, down);
    host.Step();
  }
  void Click(Vec2 p) {
    MouseFrame(p, true);
    MouseFrame(p, false);
  }

  HeadlessHost host;
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace host::test
