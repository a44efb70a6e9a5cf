#pragma once
// The eight cars of the game, built procedurally as faceted low-poly models.
// Each car index i (0 ... 7) registers four meshes in the mesh library, all
// with the car's ground centre at the origin, +z forward:
//   "Car<i+1>Body"    the paintable body (one sub-mesh; the Carbody part)
//   "Car<i+1>Details" glass, trim, head lights, tail lights (four sub-meshes)
//   "Car<i+1>Wheels"  the four wheels in place: tyre and rim sub-meshes
//   "Car<i+1>Wheel"   one wheel at the origin (axle along x, rim towards +x)
// Scenes use them by name; the drive places single wheels with CarInfo.
#include <array>
#include <memory>
#include <string>

#include "host/math/Color.h"
#include "host/math/Vec3.h"
#include "host/media/Mesh.h"

namespace host {
class SceneObject;
class Transform;
}  // namespace host

namespace game {

struct CarInfo {
  std::string name;            // shown in the garage
  float length = 4.0f;         // body length along z
  float width = 1.8f;          // body width along x
  float height = 1.3f;         // top of the roof
  float wheelRadius = 0.33f;
  float wheelWidth = 0.24f;
  // Wheel centres: front left, front right, rear left, rear right.
  std::array<host::Vec3, 4> wheels;
  host::Color paint;           // the body's colour before it is painted
};

constexpr int kCarCount = 8;
const CarInfo& GetCarInfo(int carIndex);  // index clamped to 0 ... 7

// Materials of the sub-meshes, in order: Details, then Wheels.
const std::array<host::Color, 4>& DetailColors();  // glass, trim, head light, tail light
const std::array<host::Color, 2>& WheelColors();   // tyre, rim

std::shared_ptr<host::Mesh> BuildCarBody(int carIndex);
std::shared_ptr<host::Mesh> BuildCarDetails(int carIndex);
std::shared_ptr<host::Mesh> BuildCarWheels(int carIndex);
std::shared_ptr<host::Mesh> BuildCarWheel(int carIndex);
// Registers every car's meshes with the mesh library (once).
void RegisterCarModels();

// Builds car i's visual model as live children of parent: "Carbody" (the
// paintable body with its own material), "Details", and single wheels
// "WheelFL", "WheelFR", "WheelRL", "WheelRR" at the wheel centres (rims
// outward). Returns the Carbody object.
host::SceneObject* BuildCarModel(host::Transform& parent, int carIndex);

}  // namespace game
