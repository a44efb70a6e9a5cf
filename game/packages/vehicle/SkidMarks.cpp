/*
 * Lays tyre marks into a fixed ring of sections and mirrors them in one mesh. A wheel's call to
 * AddSkidMark updates the shared drift score, fills the next ring slot, links it to that wheel's
 * previous section and writes one quad into arrays kept here. OnAfterFrame passes those arrays to
 * the mesh once per frame if anything changed. OnCreate must run first, as it sizes the ring and
 * the arrays the other steps index into.
 */
#include "game/packages/vehicle/SkidMarks.h"

#include <algorithm>

#include "game/packages/vehicle/DriftCounters.h"
#include "host/math/Mathf.h"
#include "host/media/Material.h"
#include "host/media/Mesh.h"
#include "host/media/MeshDisplay.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace vehicle {

using host::Vec3;

HOST_DEFINE_COMPONENT(SkidMarks, "vehicle.SkidMarks") {
  t.Field("maxSections", &SkidMarks::maxSections);
  t.Field("markWidth", &SkidMarks::markWidth);
  t.Field("maxGap", &SkidMarks::maxGap);
  t.Field("color", &SkidMarks::color);
}

void SkidMarks::OnCreate() {
  maxSections = std::clamp(maxSections, 16, 100000);
  sections_.assign(std::size_t(maxSections), Section{});
  const std::size_t verts = std::size_t(maxSections) * 4;
  vertices_.assign(verts, Vec3{});
  normals_.assign(verts, Vec3::up());
  // Alpha 0 keeps a quad invisible until its section is written.
  colors_.assign(verts, host::Color{1, 1, 1, 0});
  uv_.assign(verts, host::Vec2{});
  triangles_.clear();
  triangles_.reserve(std::size_t(maxSections) * 6);
  drawnSections_ = 0;
  mesh_ = std::make_shared<host::Mesh>();
  mesh_->name = "Skid marks";
  mesh_->SetVertices(vertices_);
  mesh_->SetNormals(normals_);
  mesh_->SetColors(colors_);
  mesh_->SetUV(uv_);
  auto* display = sceneObject().GetComponent<host::MeshDisplay>();
  if (!display) display = sceneObject().AddComponent<host::MeshDisplay>();
  display->SetSharedMesh(mesh_);
  auto material = std::make_shared<host::Material>(color, "Skid marks");
  display->SetSharedMaterial(material);
  display->castShadows = false;
}

void SkidMarks::OnStart() {
  DriftCounters::currentScore = 0;
  DriftCounters::totalScore = 0;
}

// previousIndex is a high-water mark: with 3 stored, a lastIndex of 7 makes the step 4, while -1
// or a smaller index leaves the step as it was. A score going from 598 to 600 makes the candidate
// 2 and so the multiplier 2; candidates of 0 or 1 leave the multiplier alone.
void SkidMarks::Score(int lastIndex, float controllerSpeed) {
  if (lastIndex > previousIndex) {
    indexStep = lastIndex - previousIndex;
    previousIndex = lastIndex;
  }
  if (controllerSpeed > 1.0f) {
    DriftCounters::currentScore += indexStep;
    DriftCounters::multiplierCandidate = DriftCounters::currentScore / 300;
    if (DriftCounters::multiplierCandidate > 1) DriftCounters::multiplier = DriftCounters::multiplierCandidate;
  }
}

int SkidMarks::AddSkidMark(const Vec3& position, const Vec3& normal, float intensity, int lastIndex,
                           float controllerSpeed) {
  Score(lastIndex, controllerSpeed);
  const int index = next_;
  Section& s = sections_[std::size_t(index)];
  s.position = position;
  s.normal = normal;
  s.intensity = host::Mathf::Clamp01(intensity);
  s.previous = -1;
  Vec3 across = Vec3::right();
  // In a full ring the slot being filled may be the very one lastIndex names, and a section cannot
  // continue itself.
  if (lastIndex >= 0 && lastIndex < maxSections && lastIndex != index) {
    const Section& p = sections_[std::size_t(lastIndex)];
    Vec3 d = position - p.position;
    float gap = d.magnitude();
    // The lower bound keeps the division by gap below away from zero.
    if (gap > 1e-3f && gap <= maxGap) {
      s.previous = lastIndex;
      across = Vec3::Cross(d / gap, normal).normalized();
    }
  }
  // A unit vector has square length 1, so less than 0.5 means the cross product collapsed, as when
  // the wheel moved along the normal.
  if (across.sqrMagnitude() < 0.5f) across = Vec3::right();
  s.left = across * (markWidth * 0.5f);
  // The first section of a strip takes its direction from the second.
  if (s.previous >= 0 && sections_[std::size_t(s.previous)].previous < 0)
    sections_[std::size_t(s.previous)].left = s.left;
  WriteQuad(index);
  next_ = (next_ + 1) % maxSections;
  ++laid_;
  dirty_ = true;
  return index;
}

// Quad i spans from the section before it to section i and always uses vertices 4i to 4i + 3. A
// section that starts a strip has nothing to span, so its quad shrinks to a transparent point,
// which also wipes what the slot held on the last lap of the ring.
void SkidMarks::WriteQuad(int index) {
  const Section& s = sections_[std::size_t(index)];
  const std::size_t b = std::size_t(index) * 4;
  host::Color c{1, 1, 1, s.intensity};
  host::Color fade{1, 1, 1, 0};
  if (s.previous < 0) {
    for (int k = 0; k < 4; ++k) {
      vertices_[b + k] = s.position;
      colors_[b + k] = fade;
    }
    return;
  }
  const Section& p = sections_[std::size_t(s.previous)];
  vertices_[b + 0] = p.position - p.left;
  vertices_[b + 1] = p.position + p.left;
  vertices_[b + 2] = s.position + s.left;
  vertices_[b + 3] = s.position - s.left;
  host::Color pc{1, 1, 1, p.intensity};
  colors_[b + 0] = colors_[b + 1] = pc;
  colors_[b + 2] = colors_[b + 3] = c;
  for (int k = 0; k < 4; ++k) normals_[b + k] = s.normal;
  uv_[b + 0] = {0, 0};
  uv_[b + 1] = {1, 0};
  uv_[b + 2] = {1, 1};
  uv_[b + 3] = {0, 1};
}

void SkidMarks::OnAfterFrame() {
  if (!dirty_ || !mesh_) return;
  dirty_ = false;
  mesh_->SetVertices(vertices_);
  mesh_->SetNormals(normals_);
  mesh_->SetColors(colors_);
  mesh_->SetUV(uv_);
  // Only sections laid so far get triangles (the ring fills from its start),
  // so a renderer does not set up thousands of empty ones.
  const int laid = std::min(laid_, maxSections);
  if (laid != drawnSections_) {
    // Going from 0 to 2 sections appends 0,1,2, 0,2,3 and 4,5,6, 4,6,7. Once the ring is full the
    // list stays as it is.
    for (int i = drawnSections_; i < laid; ++i) {
      int b = i * 4;
      triangles_.insert(triangles_.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    drawnSections_ = laid;
    mesh_->SetTriangles(triangles_);
  }
}

}  // namespace vehicle
