#pragma once
// A call a widget makes when used, set up in the scene: a method by name on a
// component of a target object, with an optional text argument.
//
//   "onClick": [{"target": {"ref": "Menu"}, "method": "BtnArgs", "argument": "Play"}]
//
// The method is looked up in the registered methods of the target's
// components (the named component type only, when "component" is given);
// the first component that has it is called. Methods taking a string get the
// argument; methods without arguments ignore it.
#include <string>
#include <vector>

#include "host/scene/FieldInfo.h"
#include "host/scene/Ref.h"

namespace host {

class SceneObject;

struct UiCall {
  Ref<SceneObject> target;
  std::string method;
  std::string argument;
  std::string component;  // optional type name, e.g. "game.MainMenuScript"

  // Makes the call; a missing target or method logs a warning naming `who`.
  // Returns true when a method ran.
  bool Run(const std::string& who) const { return Run(who, argument); }
  bool Run(const std::string& who, const std::string& argumentText) const;
};
HOST_RECORD(UiCall);


}  // namespace host
