#pragma once
// A polyline drawn as a flat ribbon that faces the camera: two or more points,
// in world space or in the object's local space, a colour fading from start to
// end and a width (world units) from start to end.
#include <vector>

#include "host/math/Color.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace host {

class LineDisplay : public Component {
  HOST_COMPONENT(LineDisplay)
 public:
  // Settings.
  std::vector<Vec3> positions{Vec3{0, 0, 0}, Vec3{0, 0, 1}};
  bool useWorldSpace = true;
  bool loop = false;  // joins the last point back to the first
  Color startColor = Color::white();
  Color endColor = Color::white();
  float startWidth = 0.05f;
  float endWidth = 0.05f;

  int positionCount() const { return int(positions.size()); }
  // Grows with points at the origin or drops the last points.
  void SetPositionCount(int count);
  void SetPosition(int index, const Vec3& p);  // out of range: ignored
  Vec3 GetPosition(int index) const;           // out of range: zero
  void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }
  void SetColor(const Color& c) { startColor = endColor = c; }
  void SetWidth(float w) { startWidth = endWidth = w; }

  // The points in world space (what is drawn).
  std::vector<Vec3> WorldPositions() const;

  // Enabled line displays of every scene, in the order they were enabled.
  static const std::vector<LineDisplay*>& all();
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace host
