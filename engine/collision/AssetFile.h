#pragma once
// Binary files of the engine's data assets (triangle-mesh and height-field
// data). Layout, all numbers little-endian:
//
//   offset 0   4 bytes  magic word, four ASCII letters naming the asset kind
//   offset 4   u32      format version of that kind
//   offset 8   u64      payload length in bytes
//   offset 16  u32      CRC-32 (IEEE, as zlib) of the payload
//   offset 20           payload: the asset's persisted fields in their order
//
// Reading is strict: a wrong magic word, an unknown version, a length that
// differs from the file's, a checksum mismatch, a count the remaining bytes
// cannot hold, or bytes left over all refuse the file with its name and the
// reason. Readers parse into a fresh object and hand it over only when the
// whole file was read, so a refused file never leaves a half-built asset.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/math/Vec3.h"

namespace SV {

using host::Vec3;

inline constexpr std::size_t ASSET_HEADER_BYTES = 20;
// Files above this size are refused before they are read.
inline constexpr std::uint64_t ASSET_MAX_FILE_BYTES = 1ull << 30;

// Reads a whole asset file (refusing files above ASSET_MAX_FILE_BYTES).
bool ReadAssetFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// CRC-32 as zlib computes it (polynomial 0xEDB88320, reflected).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

class AssetWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v);
  void Vec(const Vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  void Bool(bool v) { U8(v ? 1 : 0); }

  const std::vector<std::uint8_t>& payload() const { return bytes_; }
  // Header + payload.
  std::vector<std::uint8_t> File(std::string_view magic, std::uint32_t version) const;
  // Writes the file through a temporary next to it, so a failed write never
  // replaces a good file. False with `error` ("PATH: reason").
  bool Save(const std::string& path, std::string_view magic, std::uint32_t version, std::string& error) const;

 private:
  std::vector<std::uint8_t> bytes_;
};

class AssetReader {
 public:
  // Reads the file and checks its header against magic and the versions
  // 1..newestVersion; `version` receives the file's. False with `error`.
  bool Open(const std::string& path, std::string_view magic, std::uint32_t newestVersion, std::uint32_t& version,
            std::string& error);
  // The same on the bytes of a file; `name` stands for the file in messages.
  bool OpenBytes(std::vector<std::uint8_t> bytes, const std::string& name, std::string_view magic,
                 std::uint32_t newestVersion, std::uint32_t& version, std::string& error);

  // Each read returns false once the data ran out or a check failed; the
  // first failure is kept (see Failed / Finish).
  bool U8(std::uint8_t& v);
  bool U32(std::uint32_t& v);
  bool U64(std::uint64_t& v);
  bool I32(std::int32_t& v);
  bool F32(float& v);  // refuses NaN and infinity
  bool Vec(Vec3& v);
  bool Bool(bool& v);
  // An element count, refused when count * bytesPerElement exceeds the bytes left.
  bool Count(std::uint32_t& count, std::size_t bytesPerElement);

  // Records a semantic failure (an index out of range, ...) at the current offset.
  bool Fail(const std::string& reason);
  bool Failed() const { return !error_.empty(); }
  // True when everything was read without failure and nothing is left over;
  // otherwise `error` = "FILE: reason (at byte N)".
  bool Finish(std::string& error);
  const std::string& name() const { return name_; }

 private:
  bool Take(std::size_t n, const std::uint8_t*& p);

  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::string name_;
  std::string error_;
};

}  // namespace SV
