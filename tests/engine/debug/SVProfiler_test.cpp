// Profiler blocks on host real time: repeated and nested Begin/End add up per
// measuring window, Update closes the window, and each block formats its
// last window as text.
#include "engine/debug/SVProfiler.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTypes.h"
#include "host/headless/HeadlessHost.h"

namespace SV {
namespace {

struct ProfilerFixture {
  host::HeadlessHost host;
  SVProfiler* profiler = nullptr;
  ProfilerFixture() {
    RegisterEngineTypes();
    profiler = host.Spawn<SVProfiler>("Profiler");
  }
  void Wait(double seconds) { host.clock().Advance(seconds); }
};

TEST(SVProfilerTest, NestedAndRepeatedBlocksAddUpPerWindow) {
  ProfilerFixture f;
  SVProfiler& p = *f.profiler;
  for (int i = 0; i < 3; ++i) {  // "outer" three times, each around one "inner"
    p.Begin("outer");
    f.Wait(0.001);
    p.Begin("inner");
    f.Wait(0.002);
    p.End("inner");
    f.Wait(0.001);
    p.End("outer");
    f.Wait(0.010);  // outside both
  }
  Block* outer = p.Find("outer");
  Block* inner = p.Find("inner");
  ASSERT_TRUE(outer && inner);
  EXPECT_EQ(p.blocks.size(), 2u);
  EXPECT_EQ(outer->iterations, 3);
  EXPECT_NEAR(outer->totalTime, 0.012, 1e-9);
  EXPECT_EQ(inner->iterations, 3);
  EXPECT_NEAR(inner->totalTime, 0.006, 1e-9);
  EXPECT_FALSE(outer->begun());

  p.Update();
  EXPECT_EQ(outer->lastIterations, 3);
  EXPECT_NEAR(outer->lastTotalTime, 0.012, 1e-9);
  EXPECT_EQ(outer->iterations, 0);
  EXPECT_EQ(outer->totalTime, 0.0);

  // The next window starts from zero; the last one stays for display.
  p.Begin("inner");
  EXPECT_TRUE(inner->begun());
  f.Wait(0.004);
  p.End("inner");
  inner->Update();
  EXPECT_EQ(inner->lastIterations, 1);
  EXPECT_NEAR(inner->lastTotalTime, 0.004, 1e-9);
  EXPECT_EQ(outer->lastIterations, 3);
}

TEST(SVProfilerTest, BeginningABlockAgainRestartsItsClock) {
  ProfilerFixture f;
  SVProfiler& p = *f.profiler;
  p.Begin("b");
  f.Wait(0.5);
  p.Begin("b");  // the same name nested: both Ends measure from here
  f.Wait(0.1);
  p.End("b");
  f.Wait(0.2);
  p.End("b");
  Block* b = p.Find("b");
  EXPECT_EQ(b->iterations, 2);
  EXPECT_NEAR(b->totalTime, 0.1 + 0.3, 1e-9);
}

TEST(SVProfilerTest, EndOfAnUnknownNameIsIgnored) {
  ProfilerFixture f;
  f.profiler->End("never begun");
  EXPECT_TRUE(f.profiler->blocks.empty());
}

TEST(SVProfilerTest, BuildStringFormatsTheLastWindow) {
  struct Case {
    int lastIterations;
    double lastTotalTime;
    const char* text;
  } cases[] = {
      {0, 0.0, "P: (0)"},
      {4, 0.002, "P: 0.500ms 0.20% (4)P: (4)"},
      {1, 0.0166667, "P: 16.667ms 1.67% (1)P: (1)"},
      {1000, 1.5, "P: 1.500ms 150.00% (1000)P: (1000)"},
  };
  for (const Case& c : cases) {
    Block b("P");
    b.lastIterations = c.lastIterations;
    b.lastTotalTime = c.lastTotalTime;
    std::string s = "left over";
    b.BuildString(s);
    EXPECT_EQ(s, c.text);
  }
}

TEST(SVProfilerTest, ProfilerTextHasOneLinePerBlockInNameOrder) {
  ProfilerFixture f;
  SVProfiler& p = *f.profiler;
  p.Begin("solve");
  f.Wait(0.003);
  p.End("solve");
  p.Begin("collide");
  f.Wait(0.001);
  p.End("collide");
  p.Update();
  std::string text;
  p.BuildString(text);
  EXPECT_EQ(text, "collide: 1.000ms 0.10% (1)collide: (1)\nsolve: 3.000ms 0.30% (1)solve: (1)\n");
}

}  // namespace
}  // namespace SV
