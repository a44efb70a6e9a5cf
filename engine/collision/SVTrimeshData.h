#pragma once
// A static triangle mesh for collision with a sparse octree over its bounding
// box. Built once by the editing tool (CreateFromMesh) and stored in an asset
// file; at run time the mesh collider asks it for the triangles near a box
// (GetTouchedPrimitives). Everything is in the mesh's own, unscaled frame.
//
// Each triangle lives at one depth, its level, chosen from the ratio of the
// mesh's largest extent to the triangle's, in every cell of that depth whose
// box (widened by `small`) overlaps the triangle's box. Cell addresses pack
// X, Y, Z in bits 0-7, 8-15, 16-23 and the depth in bits 24-31.
//
// Indices are 32-bit, so meshes of any vertex count keep their triangles.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/collision/AssetFile.h"
#include "engine/collision/ISVUtilsEditor.h"
#include "host/math/Bounds.h"
#include "host/media/Color32.h"

namespace host {
class Mesh;
}

namespace SV {

using host::Bounds;
using host::Color32;
using host::Vec3;

class SVTrimeshData : public SVAsset {
 public:
  struct Triangle {
    // Persisted
    std::uint32_t i0 = 0, i1 = 0, i2 = 0;
    // Rebuilt after load
    Vec3 min, max;
    int level = 0;
    Color32 color;

    void ComputeMinMax(const SVTrimeshData& trimeshData);
    void ComputeLevel(const SVTrimeshData& trimeshData);
  };

  class Cell {
   public:
    // Persisted
    std::uint32_t address = 0;
    std::vector<int> triangles;        // indices into the asset's triangles, in insertion order
    std::vector<int> childrenIndices;  // indices into the asset's cells, in creation order
    // Rebuilt by Init
    const SVTrimeshData* parent = nullptr;
    std::uint32_t level = 0, X = 0, Y = 0, Z = 0;
    Vec3 size, cellMin, cellMax;
    Color32 color;

    Cell() = default;
    Cell(const SVTrimeshData* _parent, std::uint32_t _address);
    void Init(const SVTrimeshData* _parent);

    static std::uint32_t getAddress(std::uint32_t _level, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
      return x + 256u * y + 65536u * z + 16777216u * _level;
    }
    static std::uint32_t getX(std::uint32_t a) { return a & 0xFF; }
    static std::uint32_t getY(std::uint32_t a) { return (a >> 8) & 0xFF; }
    static std::uint32_t getZ(std::uint32_t a) { return (a >> 16) & 0xFF; }
    static std::uint32_t getLevel(std::uint32_t a) { return a >> 24; }

    Vec3 getSize() const;
    Vec3 getMin() const;
    Vec3 getMax() const;
    // The box lies entirely outside the cell box on some axis (touching overlaps).
    bool FullyExcludes(const Bounds& box) const;
    bool PartlyContainsTriangle(int _triangleId) const;
    bool FullyContainsTriangle(int _triangleId) const;
  };

  // Persisted
  std::vector<Vec3> vertices;
  std::vector<Triangle> triangles;
  std::shared_ptr<host::Mesh> mesh;  // the source mesh; stored as meshPath
  std::string meshPath;              // the source file, relative to the asset file's folder
  std::uint32_t maxLevel = 6;        // octree depths 0 .. maxLevel - 1; at most 9
  Vec3 meshMin, meshMax, size;
  std::vector<int> triangleIDs;  // 0 .. n - 1, for tools
  std::vector<Cell> cells;       // cells[0] is the root
  float small = 0.0001f;         // margin on every side of every cell box
  bool modifyMeshColor = true;

  // Rebuilt after load
  std::unordered_map<std::uint32_t, int> cellsDictionary;

  static constexpr std::uint32_t MAX_LEVEL_LIMIT = 9;
  // File format: magic word and newest version.
  static constexpr const char* FILE_MAGIC = "SVTM";
  static constexpr std::uint32_t FILE_VERSION = 1;

  // Builds everything from `mesh`. Reports progress through utilsEditor (may be null).
  void CreateFromMesh(ISVUtilsEditor* utilsEditor);
  // Indices of every triangle stored in a cell the query box reaches (the
  // root's always), each once, depth-first. The list belongs to the asset and
  // is overwritten by the next query; no allocation once it has grown.
  const std::vector<int>& GetTouchedPrimitives(const Bounds& boundsInTrimeshSpace);
  // Rebuilds the fields that are not stored.
  void AfterLoad();

  bool Save(const std::string& path, std::string& error) const override;
  // Reads and checks a whole file; on failure `error` names it and the reason
  // and null is returned.
  static std::shared_ptr<SVTrimeshData> Load(const std::string& path, std::string& error);
  static std::shared_ptr<SVTrimeshData> LoadBytes(std::vector<std::uint8_t> bytes, const std::string& name,
                                                  std::string& error);
  std::vector<std::uint8_t> FileBytes() const;

  // Path of the file this asset was loaded from or saved to (for scene files).
  std::string assetPath;

 private:
  AssetWriter Payload() const;
  void AddTriangle(Cell& c, int id);
  void GetAllTriangles(const Cell& c, const Bounds& box);

  // Scratch of one query: a triangle is in the set when its stamp equals the
  // query's, so clearing the set is one increment.
  struct StampSet {
    std::vector<std::uint32_t> stamps;
    std::uint32_t current = 0;
  };
  StampSet touchedPrimitivesHashSet;
  std::vector<int> touchedPrimitivesList;
};

}  // namespace SV
