#pragma once
// Carries the mass properties of the collider on the same scene object, and
// how that collider fills them during its one-time set-up.
#include "engine/bodies/SVMass.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace host {
class SceneObject;
}

namespace SV {

// The shape a collider fills its mass component from (all sizes in world
// units, after scale baking).
struct MassShape {
  enum class Kind { Box, Sphere, Capsule, Torus };
  Kind kind = Kind::Box;
  Vec3 size;                // box: full edge lengths
  float radius = 0.0f;      // sphere, capsule; torus: radius of the centre circle
  float length = 0.0f;      // capsule: the cylindrical part, along local Z
  float tubeRadius = 0.0f;  // torus: radius of the tube, about local Z

  static MassShape Box(const Vec3& size) { return {Kind::Box, size, 0, 0, 0}; }
  static MassShape Sphere(float radius) { return {Kind::Sphere, {}, radius, 0, 0}; }
  static MassShape Capsule(float radius, float length) { return {Kind::Capsule, {}, radius, length, 0}; }
  static MassShape Torus(float r, float s) { return {Kind::Torus, {}, r, 0, s}; }
};

enum class ComputeMode : int {
  ValueIsDensity = 0,    // the collider uses the density form of its shape with value
  ValueIsFinalMass = 1,  // the collider uses the total-mass form with value
  DoNotCompute = 2,      // mass is left alone (set by hand or by code)
};
HOST_ENUM(ComputeMode, ValueIsDensity, ValueIsFinalMass, DoNotCompute)

class SVMassBehaviour : public host::Component {
  HOST_COMPONENT(SVMassBehaviour)

 public:
  // Settings
  ComputeMode computeMode = ComputeMode::ValueIsDensity;
  float value = 1.0f;  // density or total mass, per computeMode

  // Run-time state: the collider's mass, in the collider's local frame.
  SVMass mass;

  void OnCreate() override;

  // Fills `mass` from shape: its density form with `value` for
  // ValueIsDensity, its total-mass form for ValueIsFinalMass, nothing for
  // DoNotCompute. The one place that maps collider shapes to mass formulas.
  void Fill(const MassShape& shape);
  // Fill on the mass component of obj, when it has one.
  static void FillFrom(host::SceneObject& obj, const MassShape& shape);
};

}  // namespace SV
