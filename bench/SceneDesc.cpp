/*
 * Builds the benchmark scenes as plain data, without touching an engine. Each public function
 * fills a SceneDesc with bodies, any joints, the step counts and the quality figure to report,
 * then returns it by value. Joints and watchedBody refer to bodies by their place in the list, so
 * the order in which bodies are added matters. Placement comes from loop indices alone, with no
 * random source, so equal arguments give equal scenes.
 */
#include "bench/SceneDesc.h"

#include <cmath>

namespace bench {

namespace {

void AddGround(SceneDesc& s) {
  BodyDesc g;
  g.shape = Shape::Plane;
  g.size = {0, 1, 0};
  g.mass = 0.0f;
  s.bodies.push_back(g);
}

void AddStaticBox(SceneDesc& s, Vec3 pos, Vec3 size) {
  BodyDesc b;
  b.shape = Shape::Box;
  b.size = size;
  b.mass = 0.0f;
  b.pos = pos;
  s.bodies.push_back(b);
}

}  // namespace

SceneDesc BoxPile(int count) {
  SceneDesc s;
  s.name = "box pile " + std::to_string(count);
  AddGround(s);
  // A square pit whose floor holds about 1/8 of the boxes per layer; boxes
  // start in a loose grid above it, slightly rotated, so they tumble in.
  int side = std::max(4, int(std::ceil(std::sqrt(count / 8.0))));
  // The pit is 1.5 units wide per box. For 1000 boxes side is 12, half is 9, and a layer holds 144
  // boxes, which makes seven layers.
  float half = side * 0.75f;
  float wallH = 4.0f;
  // Walls are 1 thick and centred 0.5 beyond half, so the inner faces lie exactly at half. This
  // pair is 2 longer to close the corners past the other two walls.
  AddStaticBox(s, {-half - 0.5f, wallH * 0.5f, 0}, {1, wallH, 2 * half + 2});
  AddStaticBox(s, {half + 0.5f, wallH * 0.5f, 0}, {1, wallH, 2 * half + 2});
  AddStaticBox(s, {0, wallH * 0.5f, -half - 0.5f}, {2 * half, wallH, 1});
  AddStaticBox(s, {0, wallH * 0.5f, half + 0.5f}, {2 * half, wallH, 1});
  int perLayer = side * side;
  for (int i = 0; i < count; ++i) {
    int layer = i / perLayer, k = i % perLayer;
    int ix = k % side, iz = k / side;
    BodyDesc b;
    b.shape = Shape::Box;
    b.size = {1, 1, 1};
    b.mass = 1.0f;
    // Spreads the centres from -half + 0.5 to half - 0.5; with 12 per side the step is 17 / 11,
    // about 1.55.
    float step = (2 * half - 1.0f) / std::max(1, side - 1);
    b.pos = {-half + 0.5f + ix * step, 1.0f + layer * 1.8f, -half + 0.5f + iz * step};
    // The remainders vary the tilt from box to box yet repeat on each run: box 1 gets 7, 53 and 17
    // degrees.
    b.rot = Quat::Euler(float((i * 37) % 30), float((i * 53) % 90), float((i * 17) % 30));
    s.bodies.push_back(b);
  }
  s.settleSteps = 25;
  s.measureSteps = count >= 5000 ? 60 : 150;
  s.quality = Quality::Penetration;
  return s;
}

SceneDesc Pyramid(int levels) {
  SceneDesc s;
  s.name = "pyramid " + std::to_string(levels) + " levels";
  AddGround(s);
  for (int level = 0; level < levels; ++level) {
    int n = levels - level;
    for (int i = 0; i < n; ++i) {
      BodyDesc b;
      b.shape = Shape::Box;
      b.size = {1, 1, 1};
      // Each row is centred on x = 0 with 0.02 between neighbours, while the rows touch exactly in
      // height. The bottom row of 20 runs from -9.69 to 9.69.
      b.pos = {(i - (n - 1) * 0.5f) * 1.02f, 0.5f + level * 1.0f, 0};
      s.bodies.push_back(b);
    }
  }
  // The top box is added last: 20 levels give 210 boxes after the ground, so its index is 210.
  s.watchedBody = int(s.bodies.size()) - 1;
  s.settleSteps = 25;
  s.measureSteps = 250;
  s.quality = Quality::TopDrift;
  return s;
}

SceneDesc SphereRain(int count) {
  SceneDesc s;
  s.name = "sphere rain " + std::to_string(count);
  AddGround(s);
  int side = int(std::ceil(std::sqrt(count / 10.0)));
  for (int i = 0; i < count; ++i) {
    int layer = i / (side * side), k = i % (side * side);
    BodyDesc b;
    b.shape = Shape::Sphere;
    b.size = {0.5f, 0.5f, 0.5f};
    // Centres are 1.25 apart for a diameter of 1, and odd layers shift by 0.3 so that spheres do
    // not land squarely on those below.
    b.pos = {(k % side - side * 0.5f) * 1.25f + (layer % 2) * 0.3f, 1.0f + layer * 1.5f,
             (k / side - side * 0.5f) * 1.25f};
    s.bodies.push_back(b);
  }
  s.settleSteps = 25;
  s.measureSteps = 150;
  s.quality = Quality::Penetration;
  return s;
}

SceneDesc Chain(int links) {
  SceneDesc s;
  s.name = "chain " + std::to_string(links) + " links";
  const float r = 0.25f, gap = 0.55f;
  const Vec3 top{0, float(links) * gap + 2.0f, 0};
  // The chain starts horizontal so it swings down.
  for (int i = 0; i < links; ++i) {
    BodyDesc b;
    b.shape = Shape::Sphere;
    b.size = {r, r, r};
    b.pos = top + Vec3{(i + 1) * gap, 0, 0};
    s.bodies.push_back(b);
    JointDesc j;
    j.a = i;
    // No ground is added here, so link i is also body i. The first link hangs from the world at
    // top; later anchors lie midway between two links.
    j.b = i == 0 ? -1 : i - 1;
    j.anchor = top + Vec3{i * gap + (i == 0 ? 0.0f : gap * 0.5f), 0, 0};
    s.joints.push_back(j);
  }
  s.settleSteps = 10;
  s.measureSteps = 250;
  s.quality = Quality::JointError;
  return s;
}

// Side-by-side chains of box links on hinges about z, every hinge with stops
// at +-60 degrees, released from the horizontal: they swing down, fold onto
// their stops and knock into the neighbouring chains.
SceneDesc HingeChains(int chains, int links) {
  SceneDesc s;
  s.name = std::to_string(chains) + " hinge chains of " + std::to_string(links);
  const float length = 0.5f, spacing = 0.25f;
  for (int c = 0; c < chains; ++c) {
    // Chains are 0.25 apart and links 0.2 wide, which leaves 0.05 between neighbours.
    const Vec3 top{0, float(links) * length + 2.0f, float(c) * spacing};
    for (int i = 0; i < links; ++i) {
      BodyDesc b;
      b.shape = Shape::Box;
      b.size = {length * 0.9f, 0.1f, 0.2f};
      b.pos = top + Vec3{(float(i) + 0.5f) * length, 0, 0};
      s.bodies.push_back(b);
      JointDesc j;
      // Earlier chains share the body list, so the index comes from its current size rather than
      // from i.
      j.a = int(s.bodies.size()) - 1;
      j.b = i == 0 ? -1 : j.a - 1;
      j.anchor = top + Vec3{float(i) * length, 0, 0};
      j.kind = JointKind::Hinge;
      j.axis = 2;
      j.lo = -1.0471976f;
      j.hi = 1.0471976f;
      s.joints.push_back(j);
    }
  }
  s.settleSteps = 10;
  s.measureSteps = 250;
  s.quality = Quality::JointError;
  return s;
}

// The paraboloid bowl of the example scene (40 x 40 quads over [-10, 10]^2,
// y = 6 (x^2 + z^2) / 100) with the boxes in a loose grid above it.
SceneDesc MeshBowl(int count) {
  SceneDesc s;
  s.name = "mesh bowl " + std::to_string(count);
  const int n = 40;
  const float R = 10.0f, H = 6.0f;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      // R is a float, so the division is not an integer one: i = 0 gives -10, i = 40 gives 10, in
      // steps of 0.5.
      float x = -R + 2 * R * i / n, z = -R + 2 * R * j / n;
      s.mesh.vertices.push_back({x, H * (x * x + z * z) / (R * R), z});
    }
  // Vertices are stored row by row, 41 to a row, so at(0, 1) is 41. The triangles below are wound
  // so that their fronts face up, towards the boxes.
  auto at = [n](int i, int j) { return j * (n + 1) + i; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      s.mesh.triangles.insert(s.mesh.triangles.end(),
                              {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
  BodyDesc bowl;
  bowl.shape = Shape::Mesh;
  bowl.mass = 0.0f;
  s.bodies.push_back(bowl);
  const int side = 10;
  for (int k = 0; k < count; ++k) {
    // Layers hold 100 boxes, so 400 boxes make four, with centres from y = 4 to 8.5.
    int layer = k / (side * side), q = k % (side * side);
    BodyDesc b;
    b.shape = Shape::Box;
    b.size = {0.8f, 0.8f, 0.8f};
    b.pos = {(q % side - (side - 1) * 0.5f) * 1.3f, 4.0f + layer * 1.5f, (q / side - (side - 1) * 0.5f) * 1.3f};
    b.rot = Quat::Euler(float((k * 37) % 30), float((k * 53) % 90), float((k * 17) % 30));
    s.bodies.push_back(b);
  }
  s.settleSteps = 100;
  s.measureSteps = 150;
  s.quality = Quality::Penetration;
  return s;
}

}  // namespace bench
