#pragma once
// The live inspector: the loaded scenes' object tree, and every component of
// the selected object with its fields, edited in place through the field
// tables of the registered types (the same tables that load scene files).
#include "host/scene/Ref.h"
#include "host/scene/SceneObject.h"

namespace host {
class Application;
}

namespace viewer {

class Inspector {
 public:
  host::Ref<host::SceneObject> selected;
  // Draws the hierarchy and the selection's components (ImGui, inside a window).
  void DrawHierarchy(host::Application& app);
  void DrawSelection();

 private:
  void DrawObjectNode(host::SceneObject& o);
  std::string lastError_;
};

}  // namespace viewer
