#pragma once
// One closed circuit of the drive ("game.TrackBuilder"), built from its
// control points when the track is first shown: a road through the points
// (a closed Catmull-Rom curve) with curbs, a run-off on each side, barriers
// tagged "RoadSide" along both edges, banks down to the ground where the road
// runs high, a ground plane, scenery in the track's theme, its light and sky.
//
// Drawing: the road, the barriers and the scenery are one mesh each (a few
// draw calls per track). Collision: the road and the barriers are boxes
// along the curve, one per segment, overlapping so that no seam opens on
// the outside of a bend; the ground is one large box.
#include <string>
#include <vector>

#include "host/math/Color.h"
#include "host/math/Vec3.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace game {

enum class TrackScenery { Harbour, Desert, City, Snow, Forest, Canyon, Pier, Circuit };
HOST_ENUM(TrackScenery, Harbour, Desert, City, Snow, Forest, Canyon, Pier, Circuit)

struct TrackSample {
  host::Vec3 position;  // centre of the road surface
  host::Vec3 forward;   // unit tangent (with the slope)
  host::Vec3 right;     // unit, horizontal
  float distance = 0.0f;  // along the road from the start
};

class TrackBuilder : public host::Component {
  HOST_COMPONENT(TrackBuilder)

 public:
  // --- settings
  std::vector<host::Vec3> points;   // control points of the closed centre line (x, height, z)
  float roadWidth = 12.0f;          // asphalt, m
  float runoffWidth = 3.5f;         // beyond the curbs on each side, m
  float barrierHeight = 1.0f;
  float sampleSpacing = 1.5f;       // m between cross-sections of the road mesh
  TrackScenery scenery = TrackScenery::Circuit;
  int sceneryCount = 160;
  int seed = 1;
  host::Color asphalt{0.23f, 0.235f, 0.25f, 1.0f};
  host::Color runoff{0.36f, 0.5f, 0.26f, 1.0f};
  host::Color ground{0.33f, 0.47f, 0.24f, 1.0f};
  host::Color barrierA{0.92f, 0.92f, 0.92f, 1.0f};
  host::Color barrierB{0.85f, 0.12f, 0.12f, 1.0f};
  host::Color sky{0.45f, 0.62f, 0.85f, 1.0f};  // the main camera's background while shown
  host::Color sunColor{1.0f, 0.96f, 0.88f, 1.0f};
  host::Vec3 sunEuler{50.0f, -35.0f, 0.0f};    // degrees
  host::Color ambient{0.42f, 0.45f, 0.5f, 1.0f};

  // --- run-time state
  bool built() const { return built_; }
  const std::vector<TrackSample>& samples() const { return samples_; }
  float length() const { return samples_.empty() ? 0.0f : samples_.back().distance; }
  // Half the distance between the barriers' inner faces.
  float halfWidth() const { return roadWidth * 0.5f + kCurbWidth + runoffWidth; }

  // The centre line, sampled about every spacing metres (closed: the last
  // sample is the first one again).
  static std::vector<TrackSample> SampleCentreLine(const std::vector<host::Vec3>& points, float spacing);

  void OnEnable() override;

  static constexpr float kCurbWidth = 0.9f;

 private:
  void Build();
  void BuildRoad();
  void BuildBarriers();
  void BuildCollision();
  void BuildScenery();
  void BuildLight();

  std::vector<TrackSample> samples_;
  bool built_ = false;
};

}  // namespace game
