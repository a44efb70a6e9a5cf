/*
 * Holds mesh data and keeps its lists consistent with each other. The setters for vertices,
 * attributes, triangles and blend shapes check their input against the vertex count first; a
 * refused call logs the reason, returns false and changes nothing. The loops that compute normals
 * and blended vertices rely on this and index without checks. Fill a mesh by setting vertices
 * first, then what depends on them; to shrink one, replace the triangles before the vertices.
 */
#include "host/media/Mesh.h"

#include <algorithm>

#include "host/services/Log.h"

namespace host {

namespace {
// GetTriangles returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<int> kNoTriangles;
}

int Mesh::HighestIndex() const {
  // Without triangles the result is -1, which is below any vertex count, so SetVertices then
  // accepts even an empty list.
  int highest = -1;
  for (const auto& sm : subMeshes_)
    for (int i : sm) highest = std::max(highest, i);
  return highest;
}

bool Mesh::CheckAttribute(std::size_t size, const char* what) const {
  // An empty list means the mesh lacks that attribute, so it fits any vertex count.
  if (size == 0 || size == vertices_.size()) return true;
  Log::Error("Mesh '" + name + "': " + std::to_string(size) + " " + what + " for " + std::to_string(vertices_.size()) +
             " vertices; the list must be empty or have one entry per vertex");
  return false;
}

bool Mesh::CheckTriangles(const std::vector<int>& triangles) const {
  // An empty list passes both checks, which is how a sub-mesh is emptied.
  if (triangles.size() % 3 != 0) {
    Log::Error("Mesh '" + name + "': triangle list of length " + std::to_string(triangles.size()) +
               " is not a multiple of 3");
    return false;
  }
  const int n = vertexCount();
  for (int i : triangles) {
    if (i < 0 || i >= n) {
      Log::Error("Mesh '" + name + "': triangle index " + std::to_string(i) + " is outside the " + std::to_string(n) +
                 " vertices");
      return false;
    }
  }
  return true;
}

bool Mesh::SetVertices(std::vector<Vec3> vertices) {
  // With a highest index of 3, three vertices are refused (3 >= 3) and four are accepted.
  if (HighestIndex() >= static_cast<int>(vertices.size())) {
    Log::Error("Mesh '" + name + "': " + std::to_string(vertices.size()) +
               " vertices are too few for the triangles; set the triangles first");
    return false;
  }
  // Non-empty attributes have the old length, so a new count drops them. With the same count they
  // stay, normals included, and RecalculateNormals is needed if the surface changed. Blend shapes
  // go too, since BlendedVertices reads one offset for each vertex.
  if (vertices.size() != vertices_.size()) {
    const std::size_t n = vertices.size();
    if (normals_.size() != n) normals_.clear();
    if (uv_.size() != n) uv_.clear();
    if (colors_.size() != n) colors_.clear();
    blendShapes_.clear();
  }
  vertices_ = std::move(vertices);
  // Replaces bounds given to SetBounds earlier, so custom bounds must be set after the vertices.
  // It also bumps the version itself, so one call here raises it by two; compare versions for
  // difference, not distance.
  RecalculateBounds();
  Changed();
  return true;
}

bool Mesh::SetNormals(std::vector<Vec3> normals) {
  if (!CheckAttribute(normals.size(), "normals")) return false;
  normals_ = std::move(normals);
  Changed();
  return true;
}

bool Mesh::SetUV(std::vector<Vec2> uv) {
  if (!CheckAttribute(uv.size(), "texture coordinates")) return false;
  uv_ = std::move(uv);
  Changed();
  return true;
}

bool Mesh::SetColors(std::vector<Color> colors) {
  if (!CheckAttribute(colors.size(), "colours")) return false;
  colors_ = std::move(colors);
  Changed();
  return true;
}

std::vector<Color32> Mesh::colors32() const {
  std::vector<Color32> out;
  out.reserve(colors_.size());
  for (const Color& c : colors_) out.push_back(Color32::From(c));
  return out;
}

bool Mesh::SetColors32(std::span<const Color32> colors) {
  if (!CheckAttribute(colors.size(), "colours")) return false;
  std::vector<Color> c;
  c.reserve(colors.size());
  for (const Color32& c32 : colors) c.push_back(c32.ToColor());
  colors_ = std::move(c);
  Changed();
  return true;
}

void Mesh::SetSubMeshCount(int count) {
  // Zero and negative counts become 1, which keeps the promise of at least one sub-mesh.
  subMeshes_.resize(static_cast<std::size_t>(std::max(1, count)));
  Changed();
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || subMesh >= subMeshCount()) return kNoTriangles;
  return subMeshes_[static_cast<std::size_t>(subMesh)];
}

bool Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
  // This overload does not add sub-meshes; call SetSubMeshCount first to make room.
  if (subMesh < 0 || subMesh >= subMeshCount()) {
    Log::Error("Mesh '" + name + "': no sub-mesh " + std::to_string(subMesh) + " (it has " +
               std::to_string(subMeshCount()) + ")");
    return false;
  }
  if (!CheckTriangles(triangles)) return false;
  subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(triangles);
  Changed();
  return true;
}

bool Mesh::SetTriangles(std::vector<int> triangles) {
  if (!CheckTriangles(triangles)) return false;
  // Drops the other sub-meshes, so filling a second one afterwards needs SetSubMeshCount again.
  subMeshes_.assign(1, std::move(triangles));
  Changed();
  return true;
}

std::vector<int> Mesh::triangles() const {
  std::vector<int> all;
  all.reserve(static_cast<std::size_t>(triangleIndexCount()));
  for (const auto& sm : subMeshes_) all.insert(all.end(), sm.begin(), sm.end());
  return all;
}

int Mesh::triangleIndexCount() const {
  std::size_t n = 0;
  for (const auto& sm : subMeshes_) n += sm.size();
  return static_cast<int>(n);
}

void Mesh::SetBounds(const Bounds& b) {
  bounds_ = b;
  Changed();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds{};
  } else {
    // Starting from the first vertex keeps the origin out of the box: x values 5 and 7 give 5 to
    // 7, not 0 to 7.
    Vec3 lo = vertices_[0], hi = vertices_[0];
    for (const Vec3& v : vertices_) {
      lo = Vec3::Min(lo, v);
      hi = Vec3::Max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
  }
  Changed();
}

void Mesh::RecalculateNormals() {
  std::vector<Vec3> acc(vertices_.size(), Vec3{});
  for (const auto& sm : subMeshes_) {
    for (std::size_t t = 0; t + 2 < sm.size(); t += 3) {
      // The indices are in range because SetTriangles and SetVertices refuse whatever would break
      // that.
      const Vec3& a = vertices_[static_cast<std::size_t>(sm[t])];
      const Vec3& b = vertices_[static_cast<std::size_t>(sm[t + 1])];
      const Vec3& c = vertices_[static_cast<std::size_t>(sm[t + 2])];
      // Unnormalised: its length is twice the area, which weights the average.
      Vec3 n = Vec3::Cross(b - a, c - a);
      for (int k = 0; k < 3; ++k) acc[static_cast<std::size_t>(sm[t + k])] += n;
    }
  }
  for (Vec3& n : acc) {
    float m = n.magnitude();
    // Vertices without a usable triangle have length 0 here, and dividing by it would give NaN.
    n = m > 0.0f ? n / m : Vec3{};
  }
  normals_ = std::move(acc);
  Changed();
}

bool Mesh::AddBlendShape(std::string shapeName, std::vector<Vec3> deltaVertices, std::vector<Vec3> deltaNormals) {
  if (deltaVertices.size() != vertices_.size() || (!deltaNormals.empty() && deltaNormals.size() != vertices_.size())) {
    Log::Error("Mesh '" + name + "': blend shape '" + shapeName + "' does not have one offset per vertex");
    return false;
  }
  // Names must be unique because GetBlendShapeIndex returns the first match and could never reach
  // a second one.
  if (GetBlendShapeIndex(shapeName) >= 0) {
    Log::Error("Mesh '" + name + "': blend shape '" + shapeName + "' already exists");
    return false;
  }
  // The position in this list is also the shape's index in the weights passed to BlendedVertices.
  blendShapes_.push_back({std::move(shapeName), std::move(deltaVertices), std::move(deltaNormals)});
  Changed();
  return true;
}

const BlendShape* Mesh::GetBlendShape(int index) const {
  if (index < 0 || index >= blendShapeCount()) return nullptr;
  // Points into the list, so it is valid only until shapes are added or dropped.
  return &blendShapes_[static_cast<std::size_t>(index)];
}

int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
  for (std::size_t i = 0; i < blendShapes_.size(); ++i)
    if (blendShapes_[i].name == shapeName) return static_cast<int>(i);
  return -1;
}

void Mesh::ClearBlendShapes() {
  blendShapes_.clear();
  Changed();
}

// Starts from copies of the stored data and adds each offset times its weight, leaving the mesh
// itself unchanged. An offset of (0, 2, 0) at weight 0.5 moves a vertex by (0, 1, 0). Weights are
// not clamped, so values above 1 or below 0 extrapolate.
void Mesh::BlendedVertices(std::span<const float> weights, std::vector<Vec3>& outVertices,
                           std::vector<Vec3>* outNormals) const {
  outVertices = vertices_;
  if (outNormals) *outNormals = normals_;
  const std::size_t shapes = std::min(weights.size(), blendShapes_.size());
  bool normalsMoved = false;
  for (std::size_t s = 0; s < shapes; ++s) {
    const float w = weights[s];
    if (w == 0.0f) continue;
    const BlendShape& shape = blendShapes_[s];
    for (std::size_t i = 0; i < outVertices.size(); ++i) outVertices[i] += shape.deltaVertices[i] * w;
    if (outNormals && !outNormals->empty() && !shape.deltaNormals.empty()) {
      for (std::size_t i = 0; i < outNormals->size(); ++i) (*outNormals)[i] += shape.deltaNormals[i] * w;
      normalsMoved = true;
    }
  }
  // Added offsets change a normal's length, so it is restored once after the last shape. Normals
  // that no shape touched stay exactly as stored.
  if (normalsMoved)
    for (Vec3& n : *outNormals) n.Normalize();
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  // One empty sub-mesh remains, so sub-mesh 0 is still valid. The name and assetPath are kept.
  subMeshes_.assign(1, {});
  blendShapes_.clear();
  bounds_ = Bounds{};
  Changed();
}

}  // namespace host
