// The height-field asset file: a round trip keeps every persisted field, and
// every kind of bad file is refused with the file and the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/collision/AssetFile.h"
#include "engine/collision/SVTerrainData.h"

namespace SV {
namespace {

// Checks that terrain data survives being saved and loaded, and that damaged or inconsistent data
// is refused with a usable message. The sample goes through Save and Load on a real file in the
// temporary directory. The bad files are built in memory instead: Write encodes a Fields value
// without Save's checks, so wrong values can sit in a well-formed file and reach the loader's
// field checks. Other cases damage the finished bytes directly.
SVTerrainData Sample() {
  SVTerrainData d;
  d.heightMapPath = "terrain/hills.png";
  d.length = 6.0f;
  d.finite = false;
  d.width = 3;
  d.depth = 2;
  d.heights = {0.0f, 0.5f, 1.25f, -2.0f, 3.5f, 0.125f};
  d.verticalScale = 4.0f;
  d.nodeLength = 2.0f;
  return d;
}

TEST(TerrainAsset, RoundTripKeepsEveryPersistedField) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "solvane-terrain-asset-test";
  // Accepts an existing directory, which a run that stopped at an assertion below leaves behind.
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "sample.terrain").string();
  SVTerrainData d = Sample();
  std::string error;
  ASSERT_TRUE(d.Save(path, error)) << error;
  auto back = SVTerrainData::Load(path, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->heightMapPath, d.heightMapPath);
  EXPECT_EQ(back->length, d.length);
  EXPECT_EQ(back->finite, d.finite);
  EXPECT_EQ(back->width, d.width);
  EXPECT_EQ(back->depth, d.depth);
  EXPECT_EQ(back->heights, d.heights);
  EXPECT_EQ(back->verticalScale, d.verticalScale);
  EXPECT_EQ(back->nodeLength, d.nodeLength);
  // Load sets this from its argument; the sample never had a path.
  EXPECT_EQ(back->assetPath, path);
  EXPECT_EQ(back->GetHeight(3.0f, 1.0f), d.GetHeight(3.0f, 1.0f));
  // Encoding the loaded data again also catches a written field that the comparisons above do not
  // list.
  EXPECT_EQ(back->FileBytes(), d.FileBytes());
  std::filesystem::remove_all(dir);
}

TEST(TerrainAsset, ADataSetThatIsNotAGridIsNeverWritten) {
  SVTerrainData d = Sample();
  d.heights.pop_back();
  std::string error;
  EXPECT_FALSE(d.Save((std::filesystem::temp_directory_path() / "never.terrain").string(), error));
  EXPECT_NE(error.find("5 heights for a grid of 6"), std::string::npos) << error;
  // The refusal has to come before the file is opened, or an empty file would remain.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "never.terrain"));
}

// A payload written field by field, with the sample's values unless a case changes one.
struct Fields {
  std::string path = "p.png";
  float length = 6, verticalScale = 1, nodeLength = 2;
  // A byte rather than a bool, so a case can store a value other than 0 or 1.
  std::uint8_t finite = 1;
  // The count is independent of heights.size(), so a case can announce more heights than it
  // writes.
  std::uint32_t width = 3, depth = 2, count = 6;
  std::vector<float> heights = {0, 1, 2, 3, 4, 5};
  // These bytes become part of the payload that the header describes, unlike a byte appended to
  // the finished file.
  std::vector<std::uint8_t> trailing;
};

// The order of the writes is the file format and must match the order in which the loader reads.
std::vector<std::uint8_t> Write(const Fields& f) {
  AssetWriter w;
  w.U32(static_cast<std::uint32_t>(f.path.size()));
  for (char c : f.path) w.U8(static_cast<std::uint8_t>(c));
  w.F32(f.length);
  w.U8(f.finite);
  w.U32(f.width);
  w.U32(f.depth);
  w.U32(f.count);
  for (float h : f.heights) w.F32(h);
  w.F32(f.verticalScale);
  w.F32(f.nodeLength);
  for (std::uint8_t b : f.trailing) w.U8(b);
  return w.File(SVTerrainData::FILE_MAGIC, SVTerrainData::FILE_VERSION);
}

TEST(TerrainAsset, BadFilesAreRefusedWithTheirReason) {
  const std::vector<std::uint8_t> good = Write(Fields{});
  std::string error;
  // Unless the unchanged bytes load, the refusals below would prove nothing about the change each
  // case makes.
  ASSERT_TRUE(SVTerrainData::LoadBytes(good, "hills.terrain", error)) << error;

  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    // Null means the file must load.
    const char* reason;
  };
  // The change is captured by value because the parameter is gone by the time the returned
  // function runs.
  auto with = [](std::function<void(Fields&)> change) {
    return [change] {
      Fields f;
      change(f);
      return Write(f);
    };
  };
  // The payload is 58 bytes: 26 before the heights, 24 of heights and 8 after. Cutting 9 bytes
  // therefore reaches the last height. Byte 40 is payload byte 20, inside the depth field, yet the
  // checksum is the expected reason, so it must be verified before the fields are read. The huge
  // count and the wide grid also fail to match the grid size, so their own checks must come first.
  const Case cases[] = {
      {"empty file", [] { return std::vector<std::uint8_t>{}; }, "shorter than the 20-byte header"},
      {"cut inside the heights", [&] { return std::vector<std::uint8_t>(good.begin(), good.end() - 9); },
       "truncated"},
      {"a mesh file", [&] { auto b = good; b[3] = 'M'; return b; }, "wrong magic word"},
      {"a newer format", [&] { auto b = good; b[4] = 2; return b; }, "format version 2 is not supported"},
      {"a flipped payload byte", [&] { auto b = good; b[40] ^= 0x10; return b; }, "checksum does not match"},
      {"bytes after the announced payload", [&] { auto b = good; b.push_back(0); return b; }, "oversized"},
      {"heights that do not fill the grid", with([](Fields& f) { f.count = 5, f.heights.pop_back(); }),
       "5 heights for a grid of 3 x 2"},
      {"a height count larger than the file", with([](Fields& f) { f.count = 1u << 30; }),
       "longer than the file"},
      {"a grid wider than any picture", with([](Fields& f) { f.width = 100000; }), "larger than 8192 on a side"},
      {"a single row", with([](Fields& f) { f.depth = 1, f.count = 3, f.heights.resize(3); }), "it needs 2 to 8192"},
      {"a height that is not a number", with([](Fields& f) { f.heights[4] = NAN; }), "not finite"},
      {"an infinite length", with([](Fields& f) { f.length = INFINITY; }), "not finite"},
      {"no node spacing", with([](Fields& f) { f.nodeLength = 0; }), "node length must be a positive number"},
      {"a flag that is not 0 or 1", with([](Fields& f) { f.finite = 7; }), "neither 0 nor 1"},
      {"no source picture named", with([](Fields& f) { f.path.clear(); }), nullptr},  // fine: only tools read it
      {"trailing fields", with([](Fields& f) { f.trailing = {1, 2, 3, 4}; }), "unread bytes after the last field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A message left from the previous case could otherwise satisfy the checks below.
    error.clear();
    auto d = SVTerrainData::LoadBytes(c.bytes(), "hills.terrain", error);
    if (!c.reason) {
      EXPECT_TRUE(d) << error;
      continue;
    }
    EXPECT_FALSE(d);
    // rfind from position 0 tests for a prefix: the message must start with the name passed in.
    EXPECT_EQ(error.rfind("hills.terrain: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }

  error.clear();
  EXPECT_FALSE(SVTerrainData::Load("/nonexistent/dir/hills.terrain", error));
  EXPECT_NE(error.find("/nonexistent/dir/hills.terrain: cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace SV
