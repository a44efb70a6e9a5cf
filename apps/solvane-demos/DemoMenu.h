#pragma once
// The demo menu: a list of every demo scene with its one-line description.
// Choosing one loads it in the viewer; F1 brings the list back.
namespace host {
class Application;
}

namespace viewer {

class Viewer;

class DemoMenu {
 public:
  static constexpr const char* BACK_HINT = "F1: back to the list of demos";

  bool open = false;

  // Once per frame from the GUI pass: F1 opens the list; draws it while open.
  void Draw(Viewer& viewer);
};

}  // namespace viewer
