#pragma once
// One description of a benchmark scene, built identically for both engines.
#include <string>
#include <vector>

#include "host/math/Quat.h"

namespace bench {

using host::Quat;
using host::Vec3;

enum class Shape { Box, Sphere, Plane, Mesh };

struct BodyDesc {
  Shape shape = Shape::Box;
  Vec3 size{1, 1, 1};  // box: full extents; sphere: radius in x; plane: normal in size, offset 0; mesh: unused
  float mass = 1.0f;   // 0: static
  Vec3 pos{};
  Quat rot{};
};

enum class JointKind { Ball, Hinge };

// A joint between bodies a and b (b = -1: the world) at a world anchor; a
// hinge turns about a world axis (x, y or z) within lo .. hi radians
// (no stops when lo > hi).
struct JointDesc {
  int a = 0, b = -1;
  Vec3 anchor{};
  JointKind kind = JointKind::Ball;
  int axis = 2;
  float lo = 1.0f, hi = -1.0f;
};

// JointError: the largest gap between the two anchor points of a joint.
enum class Quality { Penetration, TopDrift, KineticEnergy, JointError };

// A static triangle mesh (the scene's Shape::Mesh bodies): index triples
// whose fronts are on the side of (b - a) x (c - a).
struct MeshDesc {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
};

struct SceneDesc {
  std::string name;
  MeshDesc mesh;
  std::vector<BodyDesc> bodies;
  std::vector<JointDesc> joints;
  Vec3 gravity{0, -9.81f, 0};
  // The friction and bounce of every contact. Engines that combine two bodies'
  // values give each body the value whose combination is this one.
  float friction = 0.5f;
  float restitution = 0.0f;
  bool sleeping = true;  // false: no body is ever put to rest, so every step solves the whole scene
  // Solvane's threadCount: 1 solves the islands in turn, 0 on all the
  // machine's cores. Bullet always runs on one thread.
  int solverThreads = 1;
  float dt = 1.0f / 50.0f;
  int settleSteps = 50;
  int measureSteps = 200;
  Quality quality = Quality::Penetration;
  int watchedBody = -1;  // the body whose drift is reported (TopDrift)
};

SceneDesc BoxPile(int count);        // boxes falling into a walled pit
SceneDesc Pyramid(int levels);       // a box pyramid at rest on the ground
SceneDesc SphereRain(int count);     // spheres raining onto a plane
SceneDesc Chain(int links);          // spheres on ball joints, hung from the world by one end
SceneDesc HingeChains(int chains, int links);  // box links on hinges with stops, hung from the world
SceneDesc MeshBowl(int count);       // boxes falling into a bowl of 3200 triangles

}  // namespace bench
