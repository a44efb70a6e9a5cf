#pragma once
// Skid marks ("vehicle.SkidMarks"), one per scene, shared by every wheel:
// dark strips on the ground, one section per wheel and fixed step while the
// wheel drifts, darker the harder it slides. The sections live in a ring:
// the oldest is overwritten once maxSections are down. All sections are one
// mesh, drawn in one call.
//
// It also keeps the drift score (the scoring extension): each section laid
// at more than 1 m/s adds the index step to the current drift score, and the
// multiplier follows the score (2 at 600, 3 at 900, ...). Starting with a
// scene it clears the current and total scores.
#include <memory>
#include <vector>

#include "host/math/Color.h"
#include "host/math/Vec3.h"
#include "host/scene/Component.h"

namespace host {
class Mesh;
}

namespace vehicle {

class SkidMarks : public host::Component {
  HOST_COMPONENT(SkidMarks)

 public:
  // --- settings
  int maxSections = 2400;
  float markWidth = 0.24f;        // m
  float maxGap = 2.5f;            // m: a section further from its wheel's last one starts a new strip
  host::Color color{0.06f, 0.06f, 0.065f, 0.92f};

  // --- run-time state
  int previousIndex = -1;  // largest index a wheel passed so far
  int indexStep = 2;       // what a laid section adds to the drift score

  // Lays a section at a ground point for the wheel whose previous section is
  // lastIndex (-1 at the start of its skid); returns the new section's index
  // for the wheel to pass next time. controllerSpeed is the car's speed (m/s).
  int AddSkidMark(const host::Vec3& position, const host::Vec3& normal, float intensity, int lastIndex,
                  float controllerSpeed);
  // Sections laid so far (all of them, not only those still in the ring).
  int sectionsLaid() const { return laid_; }

  void OnCreate() override;
  void OnStart() override;
  void OnAfterFrame() override;

 private:
  struct Section {
    host::Vec3 position;
    host::Vec3 normal;
    host::Vec3 left;  // half the width, across the strip
    float intensity = 0.0f;
    int previous = -1;  // section this one continues, -1 for none
  };
  void Score(int lastIndex, float controllerSpeed);
  void WriteQuad(int index);

  std::vector<Section> sections_;
  int next_ = 0;
  int laid_ = 0;
  bool dirty_ = false;
  int drawnSections_ = 0;          // sections the mesh's triangles cover
  std::vector<int> triangles_;     // reused when that grows
  std::shared_ptr<host::Mesh> mesh_;
  std::vector<host::Vec3> vertices_;
  std::vector<host::Vec3> normals_;
  std::vector<host::Color> colors_;
  std::vector<host::Vec2> uv_;
};

}  // namespace vehicle
