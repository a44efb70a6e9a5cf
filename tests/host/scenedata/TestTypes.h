#pragma once
// Component and record types with a field of every kind, for the scene data tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace scenedata_test {

enum class Mode { Off, Slow = 5, Fast };
HOST_ENUM(Mode, Off, Slow, Fast)

enum class Bits : std::uint32_t { None = 0, Red = 1, Green = 2, Blue = 4, All = 7 };
HOST_FLAGS(Bits, None, Red, Green, Blue, All)

struct Settings {
  bool enabled = true;
  int steps = 10;
  float threshold = 1e-4f;
  std::uint32_t samples = 1;
  host::Ref<host::SceneObject> watch;
};
HOST_RECORD(Settings);

struct Point {
  host::Vec3 at;
  Mode mode = Mode::Off;
};
HOST_RECORD(Point);

class Target : public host::Component {
  HOST_COMPONENT(Target)
 public:
  int value = 0;
};

class SpecialTarget : public Target {
  HOST_COMPONENT(SpecialTarget)
 public:
  float extra = 0;
};

// Derives from a registered type without registering itself.
class UnregisteredTarget : public Target {};

class Sink : public host::Component {
  HOST_COMPONENT(Sink)
 public:
  bool flag = false;
  int count = 3;
  std::uint8_t small = 0;
  float speed = 1.5f;
  double precise = 0;
  std::string label = "none";
  host::Vec2 v2;
  host::Vec3 v3;
  host::Vec4 v4;
  host::Quat q;
  host::Color color = host::Color::white();
  host::Mat4 matrix = host::Mat4::identity();
  Mode mode = Mode::Slow;
  Bits bits = Bits::None;
  host::Ref<host::SceneObject> object;
  host::Ref<Target> target;
  host::Ref<host::Component> anyComponent;
  Settings settings;
  std::shared_ptr<Settings> shared = std::make_shared<Settings>();
  std::vector<int> ints;
  std::vector<Point> points;
  std::vector<host::Ref<Target>> targets;
  std::vector<Mode> modes;

  // What the hooks saw (fields must be set before OnCreate).
  static int createdCount;
  static int destroyedCount;
  int countSeenOnCreate = -1;
  int enableCalls = 0;
  void OnCreate() override;
  void OnEnable() override { ++enableCalls; }
  void OnDestroy() override { ++destroyedCount; }
};

// Adds the types above to the registry (idempotent).
void RegisterTestTypes();

}  // namespace scenedata_test
