// The wheel against triangle meshes (and, through the per-triangle test,
// against terrain): kept with the wheel, whose edge and plane tests it runs.
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "host/scene/SceneObject.h"

namespace SV {

namespace {
// A plane point among the first `count` points of the list (those of earlier
// triangles of this pair test) at the same place with the same normal.
bool RepeatsPlanePoint(const ContactGeomList& list, std::size_t count, const SVContactGeom& g) {
  for (std::size_t j = 0; j < count; ++j)
    if (list[j].side1 == 10 && (g.pos - list[j].pos).sqrMagnitude() < 1.1920929e-7f &&
        1.0f - Vec3::Dot(g.normal, list[j].normal) < SVTrimeshCollider::SAME_NORMAL)
      return true;
  return false;
}
}  // namespace

// Where the wheel stands on a face over an edge (or a node), the face's point
// and the points of the edges under the same spot of the tube are one
// contact: solved as several they push the wheel off the ground, and it hops
// along grid lines. Points closer than the tube radius with normals within
// about 10 degrees are merged: into the face point when there is one (its
// normal is exact, while an edge point's comes from sampling the circle and
// may lean a little, which a fast wheel feels as a bump), else into the
// deepest edge point.
int SVTrimeshCollider::MergeWheelPoints(ContactGeomList& contacts, std::size_t first, float s) {
  const float near2 = s * s;
  std::size_t kept = first;
  for (std::size_t i = first; i < contacts.size(); ++i) {
    const SVContactGeom g = contacts[i];
    bool merged = false;
    for (std::size_t j = first; j < kept && !merged; ++j) {
      SVContactGeom& k = contacts[j];
      if ((g.pos - k.pos).sqrMagnitude() < near2 && Vec3::Dot(g.normal, k.normal) > 0.985f) {
        bool face = g.side1 == 10, keptFace = k.side1 == 10;
        if (face != keptFace ? face : g.depth > k.depth) k = g;
        merged = true;
      }
    }
    if (!merged) contacts[kept++] = g;
  }
  contacts.resize(kept);
  return static_cast<int>(kept - first);
}

// Each edge not offered yet in this pair test goes to the segment test;
// then, when the wheel centre lies in front of the triangle, the plane test
// restricted to the triangle, with its normals turned to point from the
// wheel towards the mesh. A degenerate triangle offers its edges only.
int SVTrimeshCollider::dCollideWTL(const Vec3 dv[3], const std::uint32_t indices[3],
                                   std::vector<std::uint64_t>& collidedSegments, SVWheelCollider& wheel,
                                   ContactGeomList& contacts) {
  int sum = 0;
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    std::uint64_t key = getSegmentId(indices[i], indices[j]);
    bool seen = false;
    for (std::uint64_t k : collidedSegments)
      if (k == key) {
        seen = true;
        break;
      }
    if (seen) continue;
    sum += wheel.CollideWithSegment(dv[i], dv[j], contacts);
    collidedSegments.push_back(key);
  }
  Vec3 N = Vec3::Cross(dv[1] - dv[0], dv[2] - dv[0]);
  float len = N.magnitude();
  if (!(len > 0.00001f)) return sum;
  Vec3 n = N / len;
  SVPlane plane{n, -Vec3::Dot(n, dv[0])};
  if (Vec3::Dot(n, wheel.transform().position()) + plane.d < 0.0f) return sum;  // centre behind the triangle
  const std::size_t first = contacts.size();
  wheel.CollideWithPlane(plane, contacts, dv);
  // A rim point on an edge lies inside both triangles: the second copy is dropped.
  std::size_t kept = first;
  for (std::size_t i = first; i < contacts.size(); ++i) {
    contacts[i].normal = -n;
    if (!RepeatsPlanePoint(contacts, first, contacts[i])) contacts[kept++] = contacts[i];
  }
  contacts.resize(kept);
  return sum + static_cast<int>(kept - first);
}

int SVTrimeshCollider::dCollideWTL(SVTrimeshCollider& triMesh, SVWheelCollider& wheel, ContactGeomList& contacts) {
  const std::vector<int>& list = triMesh.GetTouchedPrimitives(wheel.GetBounds(triMesh.transform().worldToLocalMatrix()));
  std::vector<std::uint64_t>& segments = SVWheelCollider::s_collidedSegments;
  segments.clear();
  const std::size_t first = contacts.size();
  for (int k : list) {
    const Vec3* dv;
    const std::uint32_t* indices;
    triMesh.FetchTriangle(k, dv, indices);
    dCollideWTL(dv, indices, segments, wheel, contacts);
  }
  return MergeWheelPoints(contacts, first, wheel.s);
}

}  // namespace SV
