/*
 * Stores binary assets as a 20-byte header and a payload, with integers in little-endian order.
 * The header holds the magic word at byte 0, the version at 4, the payload length at 8 and the
 * payload's CRC-32 at 16. AssetWriter gathers the payload and adds the header last, when length
 * and checksum are known. AssetReader checks the header before it hands out fields in order; the
 * first failure is kept and blocks later reads, so a caller can read on and learn the outcome from
 * Finish.
 */
#include "engine/collision/AssetFile.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/services/TextFile.h"

namespace SV {

namespace {
// Entry i is byte i after eight steps of the bit-reflected CRC-32 division, which lets Crc32 take
// a whole byte per lookup. Entry 128, for instance, shifts down to 1 in seven steps and the eighth
// yields 0xEDB88320.
std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

// Shifting makes the result independent of the machine's byte order: 258 becomes 02 01 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Does no bounds check; callers make sure the bytes exist. Widening before the shift keeps a high
// top byte out of the sign bit of an int.
std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint64_t GetU64(const std::uint8_t* p) { return std::uint64_t(GetU32(p)) | std::uint64_t(GetU32(p + 4)) << 32; }
}  // namespace

// The register starts with all bits set and is inverted at the end, so an empty payload has
// checksum 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void AssetWriter::U32(std::uint32_t v) { PutU32(bytes_, v); }
void AssetWriter::U64(std::uint64_t v) { PutU64(bytes_, v); }
void AssetWriter::F32(float v) {
  // Copies the bit pattern unchanged, so any value can be written, but AssetReader::F32 refuses
  // infinities and NaN.
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  U32(u);
}

std::vector<std::uint8_t> AssetWriter::File(std::string_view magic, std::uint32_t version) const {
  std::vector<std::uint8_t> out;
  out.reserve(ASSET_HEADER_BYTES + bytes_.size());
  // A short magic is padded with spaces and a long one cut, which keeps the later header fields at
  // their fixed offsets.
  for (std::size_t i = 0; i < 4; ++i) out.push_back(i < magic.size() ? static_cast<std::uint8_t>(magic[i]) : ' ');
  PutU32(out, version);
  PutU64(out, bytes_.size());
  PutU32(out, Crc32(bytes_));
  out.insert(out.end(), bytes_.begin(), bytes_.end());
  return out;
}

// Writes a temporary file beside the target and renames it at the end, so a failed write leaves an
// existing asset untouched.
bool AssetWriter::Save(const std::string& path, std::string_view magic, std::uint32_t version,
                       std::string& error) const {
  std::vector<std::uint8_t> file = File(magic, version);
  std::string temp = path + ".tmp";
  {
    // The enclosing block closes the stream before the rename below.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = path + ": cannot write " + temp;
      return false;
    }
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Buffered bytes may not reach the file until the flush, so a write error can first show here.
    if (!out.flush()) {
      error = path + ": cannot write " + temp + " (disk full?)";
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    error = path + ": cannot replace the file";
    return false;
  }
  return true;
}

bool AssetReader::Open(const std::string& path, std::string_view magic, std::uint32_t newestVersion,
                       std::uint32_t& version, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadAssetFile(path, bytes, error)) return false;
  return OpenBytes(std::move(bytes), path, magic, newestVersion, version, error);
}

bool ReadAssetFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  // Only a regular file: an asset path naming a FIFO must not block the loader.
  std::string read;
  host::TextFileResult r = host::ReadFileBytes(path, ASSET_MAX_FILE_BYTES, read);
  if (r.status == host::TextFileStatus::TooLarge) {
    error = path + ": the file is larger than " + std::to_string(ASSET_MAX_FILE_BYTES >> 20) + " MiB";
    return false;
  }
  if (!r) {
    error = path + (r.status == host::TextFileStatus::Missing ? ": cannot open the file" : ": cannot read the file: ") +
            (r.status == host::TextFileStatus::Missing ? std::string() : r.problem);
    return false;
  }
  bytes.assign(read.begin(), read.end());
  return true;
}

bool AssetReader::OpenBytes(std::vector<std::uint8_t> bytes, const std::string& name, std::string_view magic,
                            std::uint32_t newestVersion, std::uint32_t& version, std::string& error) {
  bytes_ = std::move(bytes);
  name_ = name;
  error_.clear();
  pos_ = 0;
  auto refuse = [&](const std::string& why) {
    error = name + ": " + why;
    error_ = why;
    return false;
  };
  // Comes first because the reads at fixed offsets below rely on a full header, and the
  // subtraction for the payload size would wrap without it.
  if (bytes_.size() < ASSET_HEADER_BYTES) return refuse("truncated: shorter than the 20-byte header");
  if (std::memcmp(bytes_.data(), magic.data(), 4) != 0)
    return refuse("not a " + std::string(magic) + " asset file (wrong magic word)");
  version = GetU32(bytes_.data() + 4);
  if (version < 1 || version > newestVersion)
    return refuse("format version " + std::to_string(version) + " is not supported (this build reads 1 to " +
                  std::to_string(newestVersion) + ")");
  // The length must match exactly. A 100-byte file holds 80 payload bytes: an announced 90 is
  // refused as truncated, and 70 as having 10 bytes too many.
  std::uint64_t length = GetU64(bytes_.data() + 8);
  std::uint64_t actual = bytes_.size() - ASSET_HEADER_BYTES;
  if (length > actual)
    return refuse("truncated: the header announces " + std::to_string(length) + " payload bytes, the file holds " +
                  std::to_string(actual));
  if (length < actual)
    return refuse("oversized: " + std::to_string(actual - length) + " bytes after the announced payload");
  std::uint32_t crc = GetU32(bytes_.data() + 16);
  // The checksum covers the payload alone; the header fields are guarded by their own tests above.
  if (Crc32(std::span<const std::uint8_t>(bytes_).subspan(ASSET_HEADER_BYTES)) != crc)
    return refuse("corrupt: the payload checksum does not match");
  pos_ = ASSET_HEADER_BYTES;
  return true;
}

bool AssetReader::Take(std::size_t n, const std::uint8_t*& p) {
  if (Failed()) return false;
  // Compares with the bytes left instead of adding n to the position, so a huge n cannot overflow.
  // The position never passes the end, and on failure it stays at the start of the field.
  if (bytes_.size() - pos_ < n) return Fail("truncated: the data ends inside a field");
  p = bytes_.data() + pos_;
  pos_ += n;
  return true;
}

bool AssetReader::U8(std::uint8_t& v) {
  const std::uint8_t* p = nullptr;
  if (!Take(1, p)) return false;
  v = *p;
  return true;
}
bool AssetReader::U32(std::uint32_t& v) {
  const std::uint8_t* p = nullptr;
  if (!Take(4, p)) return false;
  v = GetU32(p);
  return true;
}
bool AssetReader::U64(std::uint64_t& v) {
  const std::uint8_t* p = nullptr;
  if (!Take(8, p)) return false;
  v = GetU64(p);
  return true;
}
bool AssetReader::I32(std::int32_t& v) {
  std::uint32_t u;
  if (!U32(u)) return false;
  v = static_cast<std::int32_t>(u);
  return true;
}
bool AssetReader::F32(float& v) {
  std::uint32_t u;
  if (!U32(u)) return false;
  std::memcpy(&v, &u, 4);
  // The position has already moved past the number, so a bad float stored at byte 20 is reported
  // at byte 24, and v already holds the bad value.
  if (!std::isfinite(v)) return Fail("a number is not finite");
  return true;
}
// Stops at the first component that fails, leaving the later ones unchanged.
bool AssetReader::Vec(Vec3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
bool AssetReader::Bool(bool& v) {
  std::uint8_t b;
  if (!U8(b)) return false;
  if (b > 1) return Fail("a flag is neither 0 nor 1");
  v = b == 1;
  return true;
}
// Bounds a count from the file by the bytes left, before a caller sizes a list with it: 1000
// elements of 12 bytes are refused when 500 bytes remain. The product is formed in 64 bits so that
// it does not wrap where size_t is narrower.
bool AssetReader::Count(std::uint32_t& count, std::size_t bytesPerElement) {
  if (!U32(count)) return false;
  if (std::uint64_t(count) * bytesPerElement > bytes_.size() - pos_)
    return Fail("a list of " + std::to_string(count) + " elements is longer than the file");
  return true;
}

// Keeps the first reason, since later failures usually follow from it. It returns false so that a
// reader can fail and return in one statement.
bool AssetReader::Fail(const std::string& reason) {
  if (error_.empty()) error_ = reason + " (at byte " + std::to_string(pos_) + ")";
  return false;
}

bool AssetReader::Finish(std::string& error) {
  // Leftover bytes mean that the caller read a different layout from the one written. An empty
  // payload passes, as the position then already equals the file size.
  if (!Failed() && pos_ != bytes_.size())
    Fail(std::to_string(bytes_.size() - pos_) + " unread bytes after the last field");
  if (Failed()) {
    error = name_ + ": " + error_;
    return false;
  }
  return true;
}

}  // namespace SV
