/*
 * Builds the meshes of the eight cars from a table of proportions and assembles them into scene
 * objects. A table row feeds Builder, which collects outward-facing triangles per sub-mesh and
 * turns them into a mesh with one flat normal per facet. GetCarInfo derives the measurements and
 * wheel places from the same rows, so the wheels and the code that places them agree.
 * RegisterCarModels files the meshes under their names, and BuildCarModel looks them up by those
 * names, which is why it registers first. Mesh names count from 1 while indices count from 0.
 */
#include "game/CarModels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/math/Quat.h"
#include "host/media/MeshDisplay.h"
#include "host/media/MeshJson.h"
#include "host/scene/SceneObject.h"
#include "host/scene/Transform.h"

namespace game {
namespace {

using host::Vec3;

// The shape of one car: a body lofted through cross-sections along z, a
// greenhouse on top of it, a roof panel, and wheels.
struct Design {
  const char* name;
  // The length is a full one and the width a half one: Rookie spans z from 1.85 to -1.85 and x
  // from -0.86 to 0.86.
  float length, halfWidth;
  float floor, nose, belt, tail;   // heights: body bottom, front top, waist line, rear top
  float glassFront, roofFront, roofBack, glassBack;  // z of the greenhouse's corners
  float roof, roofWidth;           // roof height, its half width as a fraction of halfWidth
  // The axles are z positions. No height is stored, because a wheel centre sits one wheelRadius
  // above the ground.
  float wheelRadius, wheelWidth, frontAxle, rearAxle;
  int spoiler;                     // 0 none, 1 lip, 2 wing
  // An upper limit, as Loft cuts it down for thin sections.
  float chamfer;                   // edge rounding of the body
  host::Color paint;
};

// Rows are filled by position, so a new field in Design must be added at the same place in all of
// them. The row number is the car index used throughout, also by the handling table in
// DriftCar.cpp, so reordering rows here means reordering there.
const Design kDesigns[kCarCount] = {
    {"Rookie", 3.7f, 0.86f, 0.30f, 0.76f, 0.92f, 0.96f, 0.60f, 0.12f, -1.30f, -1.72f, 1.46f, 0.80f, 0.31f, 0.22f,
     1.22f, -1.18f, 1, 0.10f, {0.95f, 0.52f, 0.10f, 1}},
    {"Falcon GT", 4.3f, 0.90f, 0.26f, 0.60f, 0.84f, 0.88f, 0.40f, -0.28f, -0.95f, -1.58f, 1.20f, 0.72f, 0.33f, 0.26f,
     1.42f, -1.38f, 1, 0.08f, {0.82f, 0.10f, 0.16f, 1}},
    {"Brute V8", 4.8f, 0.96f, 0.30f, 0.86f, 0.96f, 0.97f, 0.18f, -0.32f, -1.02f, -1.45f, 1.32f, 0.80f, 0.36f, 0.30f,
     1.58f, -1.52f, 1, 0.06f, {0.10f, 0.20f, 0.52f, 1}},
    {"Ranger", 5.0f, 0.98f, 0.48f, 1.12f, 1.20f, 1.20f, 0.95f, 0.55f, -0.25f, -0.42f, 1.98f, 0.86f, 0.43f, 0.32f, 1.70f,
     -1.55f, 0, 0.07f, {0.16f, 0.45f, 0.22f, 1}},
    {"Rally R5", 4.0f, 0.93f, 0.33f, 0.80f, 0.98f, 1.00f, 0.62f, 0.20f, -1.22f, -1.66f, 1.50f, 0.82f, 0.34f, 0.28f,
     1.30f, -1.30f, 2, 0.09f, {0.95f, 0.95f, 0.97f, 1}},
    {"Vortex", 4.5f, 0.99f, 0.22f, 0.44f, 0.76f, 0.92f, 0.80f, -0.02f, -0.62f, -1.52f, 1.10f, 0.64f, 0.35f, 0.30f,
     1.52f, -1.45f, 2, 0.07f, {0.98f, 0.78f, 0.05f, 1}},
    {"Summit", 4.7f, 0.98f, 0.50f, 1.12f, 1.26f, 1.32f, 1.05f, 0.62f, -1.90f, -2.22f, 1.96f, 0.86f, 0.42f, 0.30f,
     1.55f, -1.55f, 1, 0.10f, {0.58f, 0.62f, 0.66f, 1}},
    {"Classic", 4.2f, 0.86f, 0.30f, 0.80f, 0.88f, 0.90f, 0.22f, -0.14f, -0.58f, -0.92f, 1.24f, 0.70f, 0.34f, 0.22f,
     1.45f, -1.35f, 0, 0.16f, {0.48f, 0.16f, 0.52f, 1}},
};

// Flat-shaded triangles in sub-meshes: every triangle has its own three
// vertices, so each facet catches the light on its own.
class Builder {
 public:
  // The count is fixed here, and the `sub` arguments below index the lists unchecked, so they must
  // stay under it.
  explicit Builder(int subMeshes) : tris_(subMeshes) {}

  // A triangle facing away from `inside`.
  void Tri(int sub, Vec3 a, Vec3 b, Vec3 c, Vec3 inside) {
    // The cross product gives the facing, and its length is twice the triangle's area. Slivers
    // with almost no area are dropped, since they have no usable direction for a normal.
    Vec3 n = Vec3::Cross(b - a, c - a);
    if (n.sqrMagnitude() < 1e-12f) return;
    // If the normal points towards `inside`, swapping two corners reverses the winding. Callers
    // can therefore list corners in either direction, but `inside` must lie behind the facet.
    if (Vec3::Dot(n, (a + b + c) / 3.0f - inside) < 0.0f) std::swap(b, c);
    for (const Vec3& p : {a, b, c}) {
      // The index is taken before the vertex is added, so it is the number the new vertex will
      // get.
      tris_[sub].push_back(int(vertices_.size()));
      vertices_.push_back(p);
    }
  }
  // The corners must go round the outline, as the split runs along the diagonal from a to c. Both
  // halves are oriented separately.
  void Quad(int sub, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside) {
    Tri(sub, a, b, c, inside);
    Tri(sub, a, c, d, inside);
  }
  void Box(int sub, Vec3 centre, Vec3 half) {
    // The bits of a corner's number pick its signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner
    // 5 is +x, -y, +z. The face lists below walk round the four corners that share one bit, and
    // `half` holds half sizes.
    Vec3 p[8];
    for (int i = 0; i < 8; ++i)
      p[i] = centre + Vec3{i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z};
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (auto& f : faces) Quad(sub, p[f[0]], p[f[1]], p[f[2]], p[f[3]], centre);
  }

  // A cross-section of a loft: a rectangle with chamfered corners.
  struct Section {
    float z, bottom, top, halfWidth;
  };
  // Joins neighbouring sections with eight quads and closes both ends. It needs at least two
  // sections, because the end caps look at the neighbour of the first and of the last one.
  void Loft(int sub, const std::vector<Section>& sections, float chamfer) {
    auto ring = [&](const Section& s) {
      // Limiting the cut to 30% of the height and of the half width keeps the corners from
      // crossing. The roof panel is 0.08 high, so its chamfer of 0.03 becomes 0.024.
      float c = std::min({chamfer, (s.top - s.bottom) * 0.3f, s.halfWidth * 0.3f});
      float w = s.halfWidth;
      return std::array<Vec3, 8>{Vec3{w, s.bottom + c, s.z},  Vec3{w, s.top - c, s.z},  Vec3{w - c, s.top, s.z},
                                 Vec3{-w + c, s.top, s.z}, Vec3{-w, s.top - c, s.z}, Vec3{-w, s.bottom + c, s.z},
                                 Vec3{-w + c, s.bottom, s.z}, Vec3{w - c, s.bottom, s.z}};
    };
    auto centre = [](const Section& s) { return Vec3{0.0f, (s.bottom + s.top) * 0.5f, s.z}; };
    for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
      auto a = ring(sections[i]), b = ring(sections[i + 1]);
      Vec3 inside = (centre(sections[i]) + centre(sections[i + 1])) * 0.5f;
      for (int j = 0; j < 8; ++j) Quad(sub, a[j], a[(j + 1) % 8], b[(j + 1) % 8], b[j], inside);
    }
    for (int end = 0; end < 2; ++end) {
      const Section& s = end ? sections.back() : sections.front();
      const Section& next = end ? sections[sections.size() - 2] : sections[1];
      auto r = ring(s);
      // The cap lies in the plane of its own centre, so a point halfway to the next section is
      // used to tell which way is out.
      Vec3 inside = (centre(s) + centre(next)) * 0.5f;
      for (int j = 0; j < 8; ++j) Tri(sub, centre(s), r[j], r[(j + 1) % 8], inside);
    }
  }

  // A wheel around `centre` with its axle along x; the rim sits on the side
  // `outward` points to (+1 or -1).
  void Wheel(int tyreSub, int rimSub, Vec3 centre, float radius, float width, float outward) {
    const int n = 18;
    const float h = width * 0.5f;
    // Point i of n on a circle of radius r, starting at the top and turning in steps of 20
    // degrees. Index n comes back round to the start, which closes the ring without a special
    // case.
    auto at = [&](int i, float x, float r) {
      float a = 6.2831853f * float(i) / n;
      return centre + Vec3{x, r * std::cos(a), r * std::sin(a)};
    };
    for (int i = 0; i < n; ++i) {
      Quad(tyreSub, at(i, -h, radius), at(i + 1, -h, radius), at(i + 1, h, radius), at(i, h, radius), centre);
      for (float side : {-1.0f, 1.0f}) {
        Vec3 hub = centre + Vec3{side * h, 0, 0};
        Quad(tyreSub, at(i, side * h, radius), at(i + 1, side * h, radius), at(i + 1, side * h, radius * 0.7f),
             at(i, side * h, radius * 0.7f), centre);
        // The side away from the rim gets a closed disc, while the rim covers the other. The test
        // compares floats exactly, so `outward` has to be exactly 1 or -1.
        if (side != outward) Tri(tyreSub, hub, at(i, side * h, radius * 0.7f), at(i + 1, side * h, radius * 0.7f), centre);
      }
    }
    // The rim: a shallow dish with five spokes' worth of facets, proud of the tyre wall.
    const float x0 = outward * h, x1 = outward * (h + 0.015f);
    Vec3 hub = centre + Vec3{outward * (h + 0.04f), 0, 0};
    for (int i = 0; i < n; ++i) {
      float r = radius * 0.7f;
      Quad(rimSub, at(i, x0, r), at(i + 1, x0, r), at(i + 1, x1, r * 0.92f), at(i, x1, r * 0.92f), centre);
      // Facets alternate in pairs: 0 and 1 reach in to a quarter of the radius, 2 and 3 stop at
      // 0.45 of it. The hub cone below fills from there to the middle.
      float inner = (i % 4 < 2) ? radius * 0.25f : radius * 0.45f;
      Quad(rimSub, at(i, x1, r * 0.92f), at(i + 1, x1, r * 0.92f), at(i + 1, x1 + outward * 0.01f, inner),
           at(i, x1 + outward * 0.01f, inner), centre);
      Tri(rimSub, hub, at(i, x1 + outward * 0.01f, inner), at(i + 1, x1 + outward * 0.01f, inner), centre);
    }
  }

  std::shared_ptr<host::Mesh> Finish(std::string name) {
    auto mesh = std::make_shared<host::Mesh>();
    mesh->name = std::move(name);
    mesh->SetVertices(vertices_);
    mesh->SetSubMeshCount(int(tris_.size()));
    for (int s = 0; s < int(tris_.size()); ++s) mesh->SetTriangles(tris_[s], s);
    std::vector<Vec3> normals(vertices_.size());
    // Tri adds vertices in threes whatever the sub-mesh, so stepping by three visits whole
    // triangles. The winding it chose makes these normals point outward.
    for (std::size_t i = 0; i + 2 < vertices_.size(); i += 3) {
      Vec3 n = Vec3::Cross(vertices_[i + 1] - vertices_[i], vertices_[i + 2] - vertices_[i]).normalized();
      normals[i] = normals[i + 1] = normals[i + 2] = n;
    }
    mesh->SetNormals(std::move(normals));
    mesh->RecalculateBounds();
    return mesh;
  }

 private:
  // Shared by all sub-meshes; tris_ holds a separate index list for each.
  std::vector<Vec3> vertices_;
  std::vector<std::vector<int>> tris_;
};

const Design& DesignOf(int i) { return kDesigns[std::clamp(i, 0, kCarCount - 1)]; }

// The body has no wheel arches, so the tyre must stick out to be seen: its outer face ends 0.08 of
// its width beyond halfWidth. For Rookie the centre is at 0.7676 and the face at 0.8776, against
// 0.86.
float WheelX(const Design& d) { return d.halfWidth - d.wheelWidth * 0.42f; }

}  // namespace

const CarInfo& GetCarInfo(int carIndex) {
  // Computed on the first call and kept for the run, so the returned reference stays valid.
  static const std::array<CarInfo, kCarCount> infos = [] {
    std::array<CarInfo, kCarCount> out;
    for (int i = 0; i < kCarCount; ++i) {
      const Design& d = kDesigns[i];
      CarInfo& c = out[i];
      c.name = d.name;
      c.length = d.length;
      c.width = d.halfWidth * 2.0f;
      // The 0.03 matches the top of the roof panel in BuildCarBody; change both together.
      c.height = d.roof + 0.03f;
      c.wheelRadius = d.wheelRadius;
      c.wheelWidth = d.wheelWidth;
      float x = WheelX(d), y = d.wheelRadius;
      // Left is -x. BuildCarModel and DriftCar name their wheels in this same order.
      c.wheels = {Vec3{-x, y, d.frontAxle}, Vec3{x, y, d.frontAxle}, Vec3{-x, y, d.rearAxle}, Vec3{x, y, d.rearAxle}};
      c.paint = d.paint;
    }
    return out;
  }();
  return infos[std::clamp(carIndex, 0, kCarCount - 1)];
}

const std::array<host::Color, 4>& DetailColors() {
  static const std::array<host::Color, 4> c{host::Color{0.10f, 0.13f, 0.18f, 1}, host::Color{0.07f, 0.07f, 0.08f, 1},
                                            host::Color{1.0f, 0.96f, 0.82f, 1}, host::Color{0.85f, 0.04f, 0.04f, 1}};
  return c;
}

const std::array<host::Color, 2>& WheelColors() {
  static const std::array<host::Color, 2> c{host::Color{0.08f, 0.08f, 0.09f, 1}, host::Color{0.78f, 0.79f, 0.82f, 1}};
  return c;
}

std::shared_ptr<host::Mesh> BuildCarBody(int carIndex) {
  const Design& d = DesignOf(carIndex);
  const float hl = d.length * 0.5f, w = d.halfWidth;
  Builder b(1);
  // The end sections are smaller, which tapers nose and tail. Rookie's nose starts 0.27 high with
  // a half width of 0.688 and, 0.2 further back, is 0.46 high and 0.834 wide to each side.
  b.Loft(0,
         {{hl, d.floor + 0.12f, d.nose - 0.07f, w * 0.80f},
          {hl - 0.2f, d.floor, d.nose, w * 0.97f},
          {d.glassFront, d.floor, d.belt, w},
          {d.glassBack, d.floor, d.belt, w},
          {-hl + 0.22f, d.floor, d.tail, w * 0.97f},
          {-hl, d.floor + 0.1f, d.tail - 0.07f, w * 0.84f}},
         d.chamfer);
  // Roof panel over the greenhouse.
  const float rw = w * d.roofWidth + 0.02f;
  // Wider than the glass by 0.02 a side and longer by 0.03 at both ends. It starts 0.05 below the
  // glass top, so no gap shows, and it shares sub-mesh 0 to take the body paint.
  b.Loft(0, {{d.roofFront + 0.03f, d.roof - 0.05f, d.roof + 0.03f, rw}, {d.roofBack - 0.03f, d.roof - 0.05f, d.roof + 0.03f, rw}},
         0.03f);
  if (d.spoiler == 1) {
    b.Box(0, {0, d.tail + 0.03f, -hl + 0.12f}, {w * 0.8f, 0.03f, 0.1f});
  } else if (d.spoiler == 2) {
    // The struts run from the tail height up to the wing's middle: for Rally R5 from 1.00 to 1.26,
    // hence a centre of 1.13 and a half height of 0.13.
    float top = d.tail + 0.26f;
    b.Box(0, {0, top, -hl + 0.2f}, {w * 0.95f, 0.025f, 0.2f});
    for (float x : {-w * 0.55f, w * 0.55f}) b.Box(0, {x, (d.tail + top) * 0.5f, -hl + 0.22f}, {0.04f, (top - d.tail) * 0.5f, 0.06f});
  }
  return b.Finish(std::string("Car") + std::to_string(carIndex + 1) + "Body");
}

std::shared_ptr<host::Mesh> BuildCarDetails(int carIndex) {
  const Design& d = DesignOf(carIndex);
  const float hl = d.length * 0.5f, w = d.halfWidth;
  // The sub-mesh numbers follow DetailColors: 0 glass, 1 trim, 2 head lights, 3 tail lights. The
  // greenhouse starts 0.06 under the waist line, so it sinks into the body and leaves no seam.
  Builder b(4);
  // Greenhouse (glass).
  b.Loft(0,
         {{d.glassFront, d.belt - 0.06f, d.belt + 0.01f, w * 0.93f},
          {d.roofFront, d.belt - 0.06f, d.roof, w * d.roofWidth},
          {d.roofBack, d.belt - 0.06f, d.roof, w * d.roofWidth},
          {d.glassBack, d.belt - 0.06f, d.belt + 0.01f, w * 0.91f}},
         0.05f);
  // Bumpers, grille and side sills (trim).
  b.Box(1, {0, d.floor + 0.1f, hl - 0.04f}, {w * 0.86f, 0.09f, 0.08f});
  b.Box(1, {0, (d.floor + d.nose) * 0.5f, hl - 0.02f}, {w * 0.38f, (d.nose - d.floor) * 0.18f, 0.04f});
  // Both bumpers reach 0.04 past the body, which CarInfo::length does not count.
  b.Box(1, {0, d.floor + 0.1f, -hl + 0.04f}, {w * 0.88f, 0.09f, 0.08f});
  // The sills cover 64% of the distance between the axles, which keeps them clear of the tyres:
  // Rookie's end at z 0.768, and its front tyre begins at 0.91.
  for (float x : {-w + 0.01f, w - 0.01f}) b.Box(1, {x, d.floor + 0.04f, 0}, {0.03f, 0.05f, (d.frontAxle - d.rearAxle) * 0.32f});
  // Head and tail lights.
  for (float x : {-w * 0.62f, w * 0.62f}) {
    b.Box(2, {x, d.nose - 0.14f, hl - 0.12f}, {w * 0.16f, 0.05f, 0.1f});
    b.Box(3, {x, d.tail - 0.13f, -hl + 0.12f}, {w * 0.17f, 0.05f, 0.1f});
  }
  return b.Finish(std::string("Car") + std::to_string(carIndex + 1) + "Details");
}

std::shared_ptr<host::Mesh> BuildCarWheels(int carIndex) {
  const CarInfo& c = GetCarInfo(carIndex);
  Builder b(2);
  // The sign of x turns the rim to the outer side of the car, so these wheels need no rotation,
  // unlike the single wheel mesh.
  for (const Vec3& p : c.wheels) b.Wheel(0, 1, p, c.wheelRadius, c.wheelWidth, p.x < 0 ? -1.0f : 1.0f);
  return b.Finish(std::string("Car") + std::to_string(carIndex + 1) + "Wheels");
}

std::shared_ptr<host::Mesh> BuildCarWheel(int carIndex) {
  const CarInfo& c = GetCarInfo(carIndex);
  Builder b(2);
  b.Wheel(0, 1, Vec3{}, c.wheelRadius, c.wheelWidth, 1.0f);
  return b.Finish(std::string("Car") + std::to_string(carIndex + 1) + "Wheel");
}

host::SceneObject* BuildCarModel(host::Transform& parent, int carIndex) {
  RegisterCarModels();
  // Clamped before the name is formed, because only Car1 to Car8 are registered: index 12 gives
  // Car8.
  const int i = std::clamp(carIndex, 0, kCarCount - 1);
  const std::string n = "Car" + std::to_string(i + 1);
  const CarInfo& info = GetCarInfo(i);
  auto part = [&](const std::string& name, const std::string& mesh, std::vector<std::shared_ptr<host::Material>> m) {
    host::SceneObject* o = host::SceneObject::Create(name, &parent);
    auto* display = o->AddComponent<host::MeshDisplay>();
    display->SetSharedMesh(host::MeshLibrary::Find(mesh));
    display->SetSharedMaterials(std::move(m));
    return o;
  };
  // Makes a new material at each call, so repainting one car leaves others built from the same
  // meshes unchanged. The lights are unlit to keep their colour in shade.
  auto material = [](const host::Color& c, const char* name, bool unlit = false) {
    auto m = std::make_shared<host::Material>(c, name);
    if (unlit) m->shading = host::Shading::Unlit;
    return m;
  };
  const auto& d = DetailColors();
  const auto& w = WheelColors();
  host::SceneObject* body = part("Carbody", n + "Body", {material(info.paint, "Paint")});
  part("Details", n + "Details",
       {material(d[0], "Glass"), material(d[1], "Trim"), material(d[2], "HeadLight", true),
        material(d[3], "TailLight", true)});
  const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  for (int k = 0; k < 4; ++k) {
    host::SceneObject* wheel = part(names[k], n + "Wheel", {material(w[0], "Tyre"), material(w[1], "Rim")});
    wheel->transform().SetLocalPosition(info.wheels[k]);
    // The wheel mesh has its rim towards +x; left wheels turn round to show theirs.
    if (info.wheels[k].x < 0) wheel->transform().SetLocalRotation(host::Quat::Euler(0, 180, 0));
  }
  return body;
}

void RegisterCarModels() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int i = 0; i < kCarCount; ++i) {
    // The mesh's own name is the lookup key, so renaming one in a builder breaks the lookups here
    // and in DriftCar.
    for (auto mesh : {BuildCarBody(i), BuildCarDetails(i), BuildCarWheels(i), BuildCarWheel(i)})
      host::MeshLibrary::Register(mesh->name, mesh);
  }
}

}  // namespace game
