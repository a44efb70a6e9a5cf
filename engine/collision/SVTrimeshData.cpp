/*
 * Builds, queries, saves and loads an octree over a mesh's triangles, so that a collision test can
 * ask which of them lie near a box. CreateFromMesh copies the mesh, measures it, gives each
 * triangle a depth by its size and has AddTriangle spread it over the cells its bounds touch.
 * GetTouchedPrimitives descends from cells[0] and gathers candidates in a list the asset owns and
 * the next query overwrites. LoadBytes checks a stored tree before AfterLoad recomputes what the
 * file leaves out. Cells refer to triangles and children by index and to the asset by pointer.
 */
#include "engine/collision/SVTrimeshData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/collision/AssetFile.h"
#include "host/media/Mesh.h"
#include "host/services/Log.h"

namespace SV {

// ---- Triangle ---------------------------------------------------------------

void SVTrimeshData::Triangle::ComputeMinMax(const SVTrimeshData& d) {
  // The corner indices are used unchecked, so they must be in range by now; LoadBytes compares
  // them with the vertex count before AfterLoad gets here.
  const Vec3& a = d.vertices[i0];
  const Vec3& b = d.vertices[i1];
  const Vec3& c = d.vertices[i2];
  min = Vec3::Min(Vec3::Min(a, b), c);
  max = Vec3::Max(Vec3::Max(a, b), c);
}

// The smallest depth at which the halved mesh extent is no longer larger than
// the triangle's extent; a triangle as large as the mesh stays at depth 0.
void SVTrimeshData::Triangle::ComputeLevel(const SVTrimeshData& d) {
  // Needs min and max from ComputeMinMax and the final mesh size, so it cannot run until the
  // bounds of the whole mesh are known.
  Vec3 e = max - min;
  float t = std::max(e.x, std::max(e.y, e.z));
  float a = std::max(d.size.x, std::max(d.size.y, d.size.z));
  level = 0;
  if (t < a) {
    // From the largest float a reaches 0 in under 300 halvings; the cap only
    // stops an infinite extent from halving forever.
    int count = 0;
    // With a mesh extent of 16 and a triangle extent of 3, a goes 8, 4, 2 and the level is 3. A
    // triangle shrunk to a point gets a very large level, which AddTriangle cuts off at maxLevel.
    do {
      a *= 0.5f;
      ++count;
    } while (t < a && count < 400);
    level = count;
  }
}

// ---- Cell -------------------------------------------------------------------

SVTrimeshData::Cell::Cell(const SVTrimeshData* _parent, std::uint32_t _address) : address(_address) {
  Init(_parent);
}

// The order matters: getSize uses level, and getMin and getMax use size and the coordinates. The
// asset's size, meshMin and small must be final too, as the box is computed once and kept.
void SVTrimeshData::Cell::Init(const SVTrimeshData* _parent) {
  parent = _parent;
  level = getLevel(address);
  X = getX(address);
  Y = getY(address);
  Z = getZ(address);
  size = getSize();
  cellMin = getMin();
  cellMax = getMax();
  float n = static_cast<float>(1u << level);
  // The channels are truncated, not rounded.
  auto trunc = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  // The cell's position in its depth's grid becomes its colour: X = 3 at level 2 gives 3 / 4 * 255
  // = 191.25, stored as 191. The root comes out black.
  color = Color32(trunc(X / n), trunc(Y / n), trunc(Z / n), 255);
}

Vec3 SVTrimeshData::Cell::getSize() const {
  Vec3 s = parent->size;
  // Every axis is halved at each level, so cells keep the proportions of the mesh bounds instead
  // of being cubes.
  for (std::uint32_t i = 0; i < level; ++i) s = s / 2.0f;
  return s;
}

Vec3 SVTrimeshData::Cell::getMin() const {
  float m = parent->small;
  // The box is widened by small on each side, so neighbouring cells overlap by twice that and a
  // triangle lying on their common border is found from both. It also gives cells of a flat mesh
  // some thickness when small is above 0.
  return parent->meshMin + Vec3{size.x * X, size.y * Y, size.z * Z} - Vec3{m, m, m};
}

Vec3 SVTrimeshData::Cell::getMax() const {
  float m = parent->small;
  return parent->meshMin + Vec3{size.x * (X + 1), size.y * (Y + 1), size.z * (Z + 1)} + Vec3{m, m, m};
}

bool SVTrimeshData::Cell::FullyExcludes(const Bounds& box) const {
  Vec3 lo = box.min(), hi = box.max();
  // The comparisons are strict, so boxes that merely touch count as overlapping.
  return lo.x > cellMax.x || lo.y > cellMax.y || lo.z > cellMax.z || hi.x < cellMin.x || hi.y < cellMin.y ||
         hi.z < cellMin.z;
}

bool SVTrimeshData::Cell::PartlyContainsTriangle(int id) const {
  const Triangle& t = parent->triangles[id];
  // Tests the triangle's bounding box, not its surface, so a cell may take a triangle that only
  // passes near it. That costs an extra candidate but loses none.
  return !FullyExcludes(Bounds::FromMinMax(t.min, t.max));
}

bool SVTrimeshData::Cell::FullyContainsTriangle(int id) const {
  const Triangle& t = parent->triangles[id];
  return t.min.x >= cellMin.x && t.min.y >= cellMin.y && t.min.z >= cellMin.z && t.max.x <= cellMax.x &&
         t.max.y <= cellMax.y && t.max.z <= cellMax.z;
}

// ---- Build ------------------------------------------------------------------

// Stores the triangle in cell c when c is at its level (or the deepest level),
// else in every child whose box overlaps it, creating children as needed.
void SVTrimeshData::AddTriangle(Cell& c0, int id) {
  Triangle& T = triangles[id];
  // Levels run from 0 to maxLevel - 1. With maxLevel 9, a triangle of level 3 rests at level 3 and
  // one of level 12 at level 8; with maxLevel 1 everything stays in the root.
  if (c0.level >= static_cast<std::uint32_t>(T.level) || c0.level + 1 >= maxLevel) {
    c0.triangles.push_back(id);
    // A triangle stored in several cells keeps the colour of the last one visited.
    T.color = c0.color;
    return;
  }
  // cells may grow below: keep c by index.
  int ci = static_cast<int>(&c0 - cells.data());
  // The coordinates are copied out as well, because c0 may dangle after the first push_back or
  // recursive call below.
  std::uint32_t lvl = c0.level + 1, X = c0.X, Y = c0.Y, Z = c0.Z;
  // A child's coordinates are its parent's doubled, plus 0 or 1 per axis: X = 2 has children 4 and
  // 5. CheckOctree relies on this when it halves them again.
  for (std::uint32_t x = 2 * X; x <= 2 * X + 1; ++x)
    for (std::uint32_t y = 2 * Y; y <= 2 * Y + 1; ++y)
      for (std::uint32_t z = 2 * Z; z <= 2 * Z + 1; ++z) {
        std::uint32_t key = Cell::getAddress(lvl, x, y, z);
        // The candidate cell is built outside the list just for its box, so a child that no
        // triangle reaches is never stored.
        Cell temp(this, key);
        if (!temp.PartlyContainsTriangle(id)) continue;
        int child;
        auto it = cellsDictionary.find(key);
        if (it != cellsDictionary.end()) {
          child = it->second;
        } else {
          child = static_cast<int>(cells.size());
          cellsDictionary[key] = child;
          // The link is written before the push_back, while child is still the index the new cell
          // is about to get.
          cells[ci].childrenIndices.push_back(child);
          cells.push_back(std::move(temp));
        }
        AddTriangle(cells[child], id);
      }
}

void SVTrimeshData::CreateFromMesh(ISVUtilsEditor* utilsEditor) {
  if (utilsEditor) utilsEditor->DisplayProgressBar("Create From Mesh", "", 0.0f);
  cells.clear();
  cellsDictionary.clear();
  // Without a mesh the build still runs and leaves an empty tree with a lone root, which a query
  // can walk.
  std::vector<int> idx = mesh ? mesh->triangles() : std::vector<int>{};
  std::size_t n = idx.size() / 3;
  host::Log::Info("indices " + std::to_string(n));
  triangles.assign(n, Triangle{});
  vertices = mesh ? mesh->vertices() : std::vector<Vec3>{};
  std::vector<Color32> colors;
  colors.reserve(3 * n);
  const float big = std::numeric_limits<float>::max();
  meshMin = {big, big, big};
  meshMax = {-big, -big, -big};
  triangleIDs.clear();
  for (std::size_t i = 0; i < n; ++i) {
    Triangle& t = triangles[i];
    t.i0 = static_cast<std::uint32_t>(idx[3 * i]);
    t.i1 = static_cast<std::uint32_t>(idx[3 * i + 1]);
    t.i2 = static_cast<std::uint32_t>(idx[3 * i + 2]);
    t.ComputeMinMax(*this);
    meshMin = Vec3::Min(meshMin, t.min);
    meshMax = Vec3::Max(meshMax, t.max);
    triangleIDs.push_back(static_cast<int>(i));
  }
  // With no triangles the bounds are still inverted, and subtracting them would overflow to minus
  // infinity, so they collapse to the origin.
  if (n == 0) meshMin = meshMax = Vec3{};
  size = meshMax - meshMin;
  // A second pass, since a level compares the triangle with the size of the whole mesh.
  for (Triangle& t : triangles) t.ComputeLevel(*this);
  // The root comes after the bounds because its constructor reads them. It must be cells[0] with
  // address 0, where queries start and what CheckOctree demands.
  cells.emplace_back(this, 0u);
  cellsDictionary[0] = 0;
  for (std::size_t id = 0; id < n; ++id) {
    if (utilsEditor)
      utilsEditor->DisplayProgressBar("Create From Mesh",
                                      "Processing triangle " + std::to_string(id) + "/" + std::to_string(n),
                                      static_cast<float>(id) / static_cast<float>(n));
    // The root is looked up afresh for each triangle, as the previous call may have moved the
    // cells in memory.
    AddTriangle(cells[cellsDictionary[0]], static_cast<int>(id));
    // One colour per corner: 12 triangles give 36 colours, so a cube with 24 shared vertices does
    // not match and stays uncoloured.
    for (int k = 0; k < 3; ++k) colors.push_back(triangles[id].color);
  }
  if (utilsEditor) utilsEditor->ClearProgressBar();
  // The mesh accepts the colours only when it has one vertex per corner.
  if (modifyMeshColor && mesh && colors.size() == static_cast<std::size_t>(mesh->vertexCount()))
    mesh->SetColors32(colors);
  touchedPrimitivesHashSet.stamps.assign(n, 0);
  touchedPrimitivesHashSet.current = 0;
}

// ---- Query ------------------------------------------------------------------

void SVTrimeshData::GetAllTriangles(const Cell& c, const Bounds& box) {
  StampSet& set = touchedPrimitivesHashSet;
  for (int t : c.triangles) {
    // A triangle can sit in several cells; its stamp equals current once this query has listed it,
    // so it is reported a single time without clearing a set per query.
    if (set.stamps[t] == set.current) continue;
    set.stamps[t] = set.current;
    touchedPrimitivesList.push_back(t);
  }
  for (int k : c.childrenIndices)
    if (!cells[k].FullyExcludes(box)) GetAllTriangles(cells[k], box);
}

const std::vector<int>& SVTrimeshData::GetTouchedPrimitives(const Bounds& box) {
  touchedPrimitivesList.clear();
  if (cells.empty()) return touchedPrimitivesList;
  StampSet& set = touchedPrimitivesHashSet;
  // Also covers a triangle list whose length changed since the stamps were made, as they are
  // indexed by triangle number.
  if (set.stamps.size() != triangles.size()) set.stamps.assign(triangles.size(), 0);
  // Zero marks a triangle no query has seen, so current must not be 0 while a query runs.
  if (++set.current == 0) {  // wrapped: forget every old stamp
    std::fill(set.stamps.begin(), set.stamps.end(), 0);
    set.current = 1;
  }
  if (touchedPrimitivesList.capacity() < 100) touchedPrimitivesList.reserve(100);
  // The root's own box is not tested, so triangles stored there are candidates for every query,
  // however far away the box is.
  GetAllTriangles(cells[0], box);
  return touchedPrimitivesList;
}

// Restores the fields the file omits: cell boxes, colours and back pointers, the address lookup,
// and triangle bounds and levels. It indexes vertices unchecked, so it must follow the checks in
// LoadBytes.
void SVTrimeshData::AfterLoad() {
  cellsDictionary.clear();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].Init(this);
    cellsDictionary[cells[i].address] = static_cast<int>(i);
  }
  for (Triangle& t : triangles) {
    t.ComputeMinMax(*this);
    t.ComputeLevel(*this);
  }
  touchedPrimitivesHashSet.stamps.assign(triangles.size(), 0);
  touchedPrimitivesHashSet.current = 0;
}

// ---- File -------------------------------------------------------------------
//
// Payload of format version 1, in field order:
//   u32 vertex count, then x, y, z (f32) per vertex
//   u32 triangle count, then i0, i1, i2 (u32) per triangle
//   u32 byte length + UTF-8 bytes of meshPath
//   u32 maxLevel; meshMin, meshMax, size (3 f32 each)
//   u32 count + i32 per entry of triangleIDs
//   u32 cell count, then per cell: u32 address, u32 count + i32 triangle
//     indices, u32 count + i32 children indices
//   f32 small; u8 modifyMeshColor (0 or 1)

AssetWriter SVTrimeshData::Payload() const {
  // The order of writes is the format: LoadBytes reads the same fields in the same sequence, so a
  // change here needs the matching change there and in the version.
  AssetWriter w;
  w.U32(static_cast<std::uint32_t>(vertices.size()));
  for (const Vec3& v : vertices) w.Vec(v);
  w.U32(static_cast<std::uint32_t>(triangles.size()));
  for (const Triangle& t : triangles) {
    w.U32(t.i0);
    w.U32(t.i1);
    w.U32(t.i2);
  }
  w.U32(static_cast<std::uint32_t>(meshPath.size()));
  for (char ch : meshPath) w.U8(static_cast<std::uint8_t>(ch));
  w.U32(maxLevel);
  w.Vec(meshMin);
  w.Vec(meshMax);
  w.Vec(size);
  w.U32(static_cast<std::uint32_t>(triangleIDs.size()));
  for (int id : triangleIDs) w.I32(id);
  w.U32(static_cast<std::uint32_t>(cells.size()));
  for (const Cell& c : cells) {
    w.U32(c.address);
    w.U32(static_cast<std::uint32_t>(c.triangles.size()));
    for (int t : c.triangles) w.I32(t);
    w.U32(static_cast<std::uint32_t>(c.childrenIndices.size()));
    for (int k : c.childrenIndices) w.I32(k);
  }
  w.F32(small);
  w.Bool(modifyMeshColor);
  return w;
}

std::vector<std::uint8_t> SVTrimeshData::FileBytes() const { return Payload().File(FILE_MAGIC, FILE_VERSION); }

bool SVTrimeshData::Save(const std::string& path, std::string& error) const {
  return Payload().Save(path, FILE_MAGIC, FILE_VERSION, error);
}

namespace {
bool ReadInts(AssetReader& r, std::vector<int>& out) {
  std::uint32_t n;
  // Each entry takes 4 bytes. On failure out may be left partly filled, which does no harm as
  // LoadBytes then discards the asset.
  if (!r.Count(n, 4)) return false;
  out.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::int32_t v;
    if (!r.I32(v)) return false;
    out[i] = v;
  }
  return true;
}

// The stored octree must be one the build could have made: every index in
// range, every non-root cell the child of exactly one cell one depth up whose
// coordinates are its own halved. This also rules out cycles, so a query
// always ends.
bool CheckOctree(AssetReader& r, const SVTrimeshData& d) {
  const auto& cells = d.cells;
  if (cells.empty()) return r.Fail("the octree has no root cell");
  if (cells[0].address != 0) return r.Fail("the first cell is not the root (address 0)");
  std::vector<int> parentOf(cells.size(), -1);
  std::unordered_map<std::uint32_t, int> seen;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto& c = cells[i];
    std::uint32_t level = SVTrimeshData::Cell::getLevel(c.address);
    // Comes before the shift below; maxLevel is at most 9 here, so level is at most 8 and the grid
    // at most 256 cells a side.
    if (level >= d.maxLevel) return r.Fail("cell " + std::to_string(i) + " lies deeper than maxLevel");
    std::uint32_t limit = 1u << level;
    if (SVTrimeshData::Cell::getX(c.address) >= limit || SVTrimeshData::Cell::getY(c.address) >= limit ||
        SVTrimeshData::Cell::getZ(c.address) >= limit)
      return r.Fail("cell " + std::to_string(i) + " lies outside its depth's grid");
    if (!seen.emplace(c.address, static_cast<int>(i)).second)
      return r.Fail("two cells share the address " + std::to_string(c.address));
    // Queries use these numbers to index the stamps directly, so a bad one has to be caught here.
    for (int t : c.triangles)
      if (t < 0 || static_cast<std::size_t>(t) >= d.triangles.size())
        return r.Fail("cell " + std::to_string(i) + " lists triangle " + std::to_string(t) + " of " +
                      std::to_string(d.triangles.size()));
    for (int k : c.childrenIndices) {
      // Index 0 is refused too, since the root can be nobody's child.
      if (k <= 0 || static_cast<std::size_t>(k) >= cells.size())
        return r.Fail("cell " + std::to_string(i) + " lists child " + std::to_string(k) + " of " +
                      std::to_string(cells.size()) + " cells");
      if (parentOf[k] != -1) return r.Fail("cell " + std::to_string(k) + " has two parents");
      parentOf[k] = static_cast<int>(i);
      std::uint32_t a = cells[k].address;
      using C = SVTrimeshData::Cell;
      // Integer halving maps both children back to their parent: 4 / 2 and 5 / 2 are both 2.
      if (C::getLevel(a) != level + 1 || C::getX(a) / 2 != C::getX(c.address) ||
          C::getY(a) / 2 != C::getY(c.address) || C::getZ(a) / 2 != C::getZ(c.address))
        return r.Fail("cell " + std::to_string(k) + " is not inside its parent cell " + std::to_string(i));
    }
  }
  // An orphan cell would never be reached from the root, and its triangles would silently be
  // missing from every query.
  for (std::size_t k = 1; k < cells.size(); ++k)
    if (parentOf[k] == -1) return r.Fail("cell " + std::to_string(k) + " has no parent");
  return true;
}
}  // namespace

std::shared_ptr<SVTrimeshData> SVTrimeshData::LoadBytes(std::vector<std::uint8_t> bytes, const std::string& name,
                                                        std::string& error) {
  AssetReader r;
  std::uint32_t version = 0;
  if (!r.OpenBytes(std::move(bytes), name, FILE_MAGIC, FILE_VERSION, version, error)) return nullptr;
  auto d = std::make_shared<SVTrimeshData>();
  std::uint32_t n = 0;
  // Many read results are ignored from here on; a failure is picked up by Failed before the
  // cross-checks and by Finish at the end.
  if (r.Count(n, 12)) {
    d->vertices.resize(n);
    for (Vec3& v : d->vertices) r.Vec(v);
  }
  if (r.Count(n, 12)) {
    d->triangles.resize(n);
    for (Triangle& t : d->triangles) {
      if (!(r.U32(t.i0) && r.U32(t.i1) && r.U32(t.i2))) break;
      std::uint32_t nv = static_cast<std::uint32_t>(d->vertices.size());
      if (t.i0 >= nv || t.i1 >= nv || t.i2 >= nv) {
        r.Fail("a triangle names a vertex beyond the " + std::to_string(nv) + " stored");
        break;
      }
    }
  }
  if (r.Count(n, 1)) {
    d->meshPath.resize(n);
    for (char& ch : d->meshPath) {
      std::uint8_t b = 0;
      r.U8(b);
      ch = static_cast<char>(b);
    }
  }
  if (r.U32(d->maxLevel) && (d->maxLevel < 1 || d->maxLevel > MAX_LEVEL_LIMIT))
    r.Fail("maxLevel " + std::to_string(d->maxLevel) + " is outside 1 to 9");
  r.Vec(d->meshMin);
  r.Vec(d->meshMax);
  r.Vec(d->size);
  ReadInts(r, d->triangleIDs);
  // The smallest cell takes 12 bytes: its address and two zero counts, 4 bytes each.
  if (r.Count(n, 12)) {
    d->cells.resize(n);
    for (Cell& c : d->cells)
      if (!(r.U32(c.address) && ReadInts(r, c.triangles) && ReadInts(r, c.childrenIndices))) break;
  }
  r.F32(d->small);
  r.Bool(d->modifyMeshColor);
  if (!r.Failed()) {
    Vec3 s = d->meshMax - d->meshMin;
    // Has to come first: with an infinite magnitude the tolerance below would be infinite as well,
    // and no mismatch could exceed it.
    if (!std::isfinite(s.magnitude()))
      r.Fail("the stored bounds are too far apart for float arithmetic");
    else if (!(s.x >= 0 && s.y >= 0 && s.z >= 0) || (s - d->size).magnitude() > 1e-3f * (1.0f + s.magnitude()))
      r.Fail("the stored size does not match the stored bounds");
    else if (!(d->small >= 0.0f))
      r.Fail("the cell margin is negative");
    else
      CheckOctree(r, *d);
  }
  if (!r.Finish(error)) return nullptr;
  // Runs once the asset has its final address, because each cell stores a pointer to it.
  d->AfterLoad();
  d->assetPath = name;
  return d;
}

std::shared_ptr<SVTrimeshData> SVTrimeshData::Load(const std::string& path, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadAssetFile(path, bytes, error)) return nullptr;
  return LoadBytes(std::move(bytes), path, error);
}

}  // namespace SV
