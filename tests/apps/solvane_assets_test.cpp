// Runs the asset builder as a separate program: the committed mesh asset is
// what the tool builds from the committed OBJ, `info` describes it, and bad
// input ends with status 2 and one line saying what and where.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Outcome of one run of the tool. The status stays -1 when the pipe cannot be opened or the
// process does not exit normally; an exit code lies between 0 and 255, so -1 cannot be mistaken
// for one.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool through the shell and waits for it to end. The arguments are pasted into the
// command as they stand, so the caller has to quote paths inside them.
ToolRun Assets(const std::string& args) {
  // The program is found from the running test binary, not from the working directory: the link
  // /proc/self/exe is resolved, two path parts are dropped and apps/solvane-assets is added. A
  // test at build/tests/t therefore runs build/apps/solvane-assets.
  fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "apps" / "solvane-assets";
  // popen hands back stdout alone, so stderr goes to a file. The process id keeps test processes
  // running side by side apart; runs within one process reuse the name one after the other.
  fs::path errFile = fs::temp_directory_path() / ("solvane-assets-test-" + std::to_string(getpid()) + ".err");
  std::string cmd = "'";
  cmd += program.string();
  cmd += "' ";
  cmd += args;
  cmd += " 2>'";
  cmd += errFile.string();
  cmd += "'";
  ToolRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  // pclose waits for the process to end, so the error file is complete before it is read below.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  fs::remove(errFile);
  return r;
}

// Reads a whole file unchanged; binary mode avoids newline translation. A file that cannot be
// opened gives an empty string, which makes a comparison with real content fail instead of
// throwing.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kMeshes = fs::path(SOLVANE_ASSETS_DIR) / "meshes";

// Three steps: rebuild the mesh and compare it byte for byte, read the committed file back with
// info, then build once more with another level limit and see that info reports it.
TEST(SolvaneAssets, BuildsTheCommittedBowlAndDescribesIt) {
  fs::path out = fs::temp_directory_path() / ("bowl-" + std::to_string(getpid()) + ".svtm");
  // Written beside the committed one, so the stored source path is the same.
  fs::path twin = kMeshes / ("bowl-rebuilt-" + std::to_string(getpid()) + ".svtm");
  ToolRun build = Assets("trimesh '" + (kMeshes / "bowl.obj").string() + "' -o '" + twin.string() + "'");
  ASSERT_EQ(build.status, 0) << build.err;
  // This check and the next are EXPECT, not ASSERT, so a mismatch still reaches the removal of the
  // twin, which lies in the assets folder itself.
  EXPECT_NE(build.out.find("3200 triangles"), std::string::npos) << build.out;
  EXPECT_EQ(Bytes(twin), Bytes(kMeshes / "bowl.svtm")) << "the committed bowl.svtm is out of date: rebuild it";
  fs::remove(twin);

  ToolRun info = Assets("info '" + (kMeshes / "bowl.svtm").string() + "'");
  ASSERT_EQ(info.status, 0) << info.err;
  for (const char* line : {"format version 1", "vertices: 1681", "triangles: 3200", "maxLevel 6", "depth 5:"})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;

  // This build goes to the temp folder because it is not compared with a committed file, so the
  // source path stored in it does not matter. The level limit must show up as 2 where the
  // committed mesh has 6.
  ToolRun shallow = Assets("trimesh '" + (kMeshes / "bowl.obj").string() + "' -o '" + out.string() + "' --max-level 2");
  ASSERT_EQ(shallow.status, 0) << shallow.err;
  EXPECT_NE(Assets("info '" + out.string() + "'").out.find("maxLevel 2"), std::string::npos);
  fs::remove(out);
}

TEST(SolvaneAssets, BadInputEndsWithStatusTwoAndOneLine) {
  fs::path dir = fs::temp_directory_path() / ("solvane-assets-bad-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The three points lie on the x axis at 0, 1 and 2, so the triangle has no area.
  std::ofstream(dir / "flat.obj") << "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n";
  // The face asks for vertex 7 while two are defined. It stands on the third line, which the
  // message has to name.
  std::ofstream(dir / "broken.obj") << "v 0 0 0\nv 1 0 0\nf 1 2 7\n";
  std::ofstream(dir / "empty.obj") << "# nothing\n";
  // Four bytes that pass as a known magic with nothing behind them, so info has to answer
  // "truncated"; flat.obj starts with other bytes and gets "unknown magic".
  std::ofstream(dir / "short.svtm") << "SVTM";
  // Opens a single quote and leaves it open. Each case closes it after the file name, so d +
  // "none.obj'" becomes one quoted path.
  const std::string d = "'" + dir.string() + "/";
  struct Case {
    const char* name;
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {"no command", "", "usage"},
      {"unknown command", "bake x", "unknown command"},
      {"missing OBJ", "trimesh " + d + "none.obj' -o " + d + "o.svtm'", "none.obj"},
      {"unreadable face", "trimesh " + d + "broken.obj' -o " + d + "o.svtm'", "broken.obj: line 3"},
      {"degenerate mesh", "trimesh " + d + "flat.obj' -o " + d + "o.svtm'", "degenerate mesh"},
      {"mesh without faces", "trimesh " + d + "empty.obj' -o " + d + "o.svtm'", "no faces"},
      {"no output", "trimesh " + d + "flat.obj'", "usage"},
      {"bad level", "trimesh " + d + "flat.obj' -o x --max-level ten", "--max-level"},
      {"info of a non-asset", "info " + d + "flat.obj'", "unknown magic"},
      {"info of a cut file", "info " + d + "short.svtm'", "truncated"},
      {"demomeshes with a stray word", "demomeshes extra", "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = Assets(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Cases that expect the usage text are exempt from the one-line count.
    if (std::string(c.says) != "usage") {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  // The cases that name o.svtm share this path, so one check after the loop shows that no refused
  // build left an output file.
  EXPECT_FALSE(fs::exists(dir / "o.svtm"));
  fs::remove_all(dir);
}

const fs::path kTerrain = fs::path(SOLVANE_ASSETS_DIR) / "terrain";

TEST(SolvaneAssets, BuildsTheCommittedTerrainWithItsDisplayChunksAndDescribesIt) {
  // The tool names the display chunk after the output file, so the stem is kept apart to build
  // both names: stem.terrain and stemMesh000.asset.
  const std::string stem = "hills-rebuilt-" + std::to_string(getpid());
  fs::path twin = kTerrain / (stem + ".terrain");
  // The options have to match those behind the committed file, or the byte comparison fails.
  // Length 128 over 128 nodes gives node length 1, while the cells lie between nodes: 127 x 127 =
  // 16129, as info prints below.
  ToolRun build = Assets("terrain '" + (kTerrain / "hills.png").string() + "' -o '" + twin.string() +
                         "' --length 128 --vertical-scale 8 --smooth");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_NE(build.out.find("128 x 128 nodes, node length 1"), std::string::npos) << build.out;
  EXPECT_EQ(Bytes(twin), Bytes(kTerrain / "hills.terrain")) << "the committed hills.terrain is out of date: rebuild it";
  fs::path chunk = kTerrain / (stem + "Mesh000.asset");
  EXPECT_TRUE(fs::exists(chunk));
  EXPECT_FALSE(fs::exists(kTerrain / (stem + "Mesh001.asset")));  // 128 rows fit one chunk

  ToolRun info = Assets("info '" + twin.string() + "'");
  ASSERT_EQ(info.status, 0) << info.err;
  for (const char* line : {"terrain data (SVTR), format version 1", "source picture: hills.png",
                           "grid: 128 x 128 nodes, 16129 cells", "node length: 1, length 128, vertical scale 8"})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  // Both outputs were written into the assets folder, so both have to go.
  fs::remove(twin);
  fs::remove(chunk);
}

TEST(SolvaneAssets, BadTerrainInputEndsWithStatusTwoAndOneLine) {
  fs::path dir = fs::temp_directory_path() / ("solvane-assets-terrain-bad-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "text.png") << "not a picture";
  std::ofstream(dir / "cut.terrain") << "SVTR";
  // A valid 1 x 1 PNG: too small for a single cell.
  const unsigned char dot[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                               0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A,
                               0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60,
                               0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48, 0xAF, 0xA4, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49,
                               0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // Written by size, since the picture contains zero bytes at which a C string would end.
  std::ofstream(dir / "dot.png", std::ios::binary).write(reinterpret_cast<const char*>(dot), sizeof dot);
  const std::string d = "'" + dir.string() + "/";
  // A complete quoted path, unlike d. The cases using it start from a good picture, so the refusal
  // must come from the options.
  const std::string hills = "'" + (kTerrain / "hills.png").string() + "'";
  struct Case {
    const char* name;
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {"missing picture", "terrain " + d + "none.png' -o " + d + "o.terrain'", "none.png"},
      {"not a picture", "terrain " + d + "text.png' -o " + d + "o.terrain'", "text.png"},
      {"a single pixel", "terrain " + d + "dot.png' -o " + d + "o.terrain'", "dot.png: the picture is 1 x 1 pixels"},
      {"no output", "terrain " + hills, "usage"},
      {"length not a number", "terrain " + hills + " -o " + d + "o.terrain' --length wide", "--length needs a number"},
      {"length zero", "terrain " + hills + " -o " + d + "o.terrain' --length 0", "--length must be positive"},
      {"scale missing", "terrain " + hills + " -o " + d + "o.terrain' --vertical-scale", "needs a value"},
      {"unknown option", "terrain " + hills + " -o " + d + "o.terrain' --rough", "unknown option --rough"},
      {"info of a cut terrain", "info " + d + "cut.terrain'", "truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = Assets(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Here the usage case is held to one line as well, unlike in the mesh test.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "o.terrain"));
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(SolvaneAssets, DemoMeshesAreWrittenUnderTheRootAsMeshFiles) {
  fs::path root = fs::temp_directory_path() / ("solvane-demomeshes-" + std::to_string(getpid()));
  // Clears what an earlier process with the same id may have left. The root is not created again
  // here, so the tool has to make the whole folder chain itself.
  fs::remove_all(root);
  ToolRun run = Assets("demomeshes --root '" + root.string() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path dir = root / "assets" / "Solvane" / "demomeshes" / "meshes";
  const struct {
    const char* file;
    // The quotes belong to the searched text: without them "Bunny" would also be found in a file
    // that says "BunnySmooth".
    const char* name;  // as the mesh JSON writes it
  } expected[] = {{"BasketGeom.asset", "\"BasketGeom\""}, {"BunnySmooth.asset", "\"BunnySmooth\""},
                  {"Bunny.asset", "\"Bunny\""},           {"ground.asset", "\"ground\""},
                  {"OneTriangle.asset", "\"OneTriangle\""}, {"pyramids.asset", "\"pyramids\""}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file);
    EXPECT_NE(run.out.find((dir / e.file).string()), std::string::npos) << run.out;
    const std::string text = Bytes(dir / e.file);
    EXPECT_NE(text.find(e.name), std::string::npos) << "named in the file";
    EXPECT_NE(text.find("\"subMeshes\""), std::string::npos);
  }
  fs::remove_all(root);

  // /proc takes no new folders, not even from root, so writing fails at the first mesh. The single
  // line expected below means the tool stops there instead of reporting each file.
  ToolRun bad = Assets("demomeshes --root /proc/no-such-folder");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("demomeshes: /proc/no-such-folder/assets/Solvane/demomeshes/meshes/BasketGeom.asset"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  EXPECT_EQ(Assets("demomeshes extra").status, 2);
}

}  // namespace
