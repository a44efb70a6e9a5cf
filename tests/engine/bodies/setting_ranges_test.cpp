// Settings outside their meaning are refused when a scene is read and when a
// tool sets them, naming the field and its range.
#include <gtest/gtest.h>

#include "engine/EngineTypes.h"
#include "engine/core/SVEngine.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/ComponentType.h"
#include "host/services/Log.h"

namespace SV {
namespace {

// Checks that out-of-range settings are turned away on three routes: scene loading, a reflected
// field set and a plain setter. The first test pastes each table row into a small JSON scene,
// loads it and looks for the expected text in the error. The second loads one default world, then
// changes it through its field table and through SetNumIterations, checking that refused values
// leave it unchanged. Both tests register the engine types before loading, since scenes name
// components by type string, and switch off the log's echo to stderr while they run.
struct RangeCase {
  const char* type;
  const char* fields;
  const char* expected;  // empty: accepted
};

TEST(SettingRangesTest, SceneValuesOutsideTheirMeaningAreRefusedWithFieldAndRange) {
  RegisterEngineTypes();
  host::HeadlessHost host;
  host::Log::SetEchoToStderr(false);
  // Square brackets include the limit and a round one excludes it: damping 1 passes [0, 1], while
  // size 0 fails (0, 100000]. Rows with shorter expected text pin only that part of the message.
  const RangeCase cases[] = {
      {"SV.SVRigidbody", R"({"linearDamping": 10})", "field \"linearDamping\": 10 is outside [0, 1]"},
      {"SV.SVRigidbody", R"({"linearDamping": -0.5})", "field \"linearDamping\": -0.5 is outside [0, 1]"},
      {"SV.SVRigidbody", R"({"linearDamping": 1})", ""},
      {"SV.SVRigidbody", R"({"velocities": {"current": {"linear": [0, 3e38, 0]}}})",
       "field \"velocities.current.linear[1]\": 3e+38 is outside [-100000, 100000]"},
      {"SV.SVRigidbody", R"({"autoDisable": {"idle_time": -1}})", "field \"autoDisable.idle_time\""},
      {"SV.SVSurfaceParameters", R"({"bounce": 1e30})", "field \"bounce\": 1e+30 is outside [0, 1]"},
      {"SV.SVSurfaceParameters", R"({"bounce": -0.1})", "is outside [0, 1]"},
      {"SV.SVSurfaceParameters", R"({"soft_erp": 2})", "field \"soft_erp\": 2 is outside [0, 1]"},
      {"SV.SVSurfaceParameters", R"({"soft_cfm": -1})", "field \"soft_cfm\""},
      {"SV.SVSurfaceParameters", R"({"mu": 1e30})", "field \"mu\": 1e+30 is outside [-1e+06, 1e+06]"},
      {"SV.SVSurfaceParameters", R"({"mu": -5, "bounce": 0, "bounce_vel": -1})", ""},  // raised to 0 / no bounce
      {"SV.SVEngine", R"({"numIterations": 0})", "field \"numIterations\": 0 is outside [1, 1000]"},
      {"SV.SVEngine", R"({"numIterations": 2000000000})", "is outside [1, 1000]"},
      {"SV.SVEngine", R"({"Gravity": [0, -3e38, 0]})", "field \"Gravity[1]\": -3e+38 is outside [-10000, 10000]"},
      {"SV.SVEngine", R"({"LAYER_STATIC": 40})", "field \"LAYER_STATIC\": 40 is outside [0, 31]"},
      {"SV.SVEngine", R"({"threadCount": -1})", "field \"threadCount\": -1 is outside [0, 256]"},
      {"SV.SVEngine", R"({"threadCount": 100000})", "is outside [0, 256]"},
      {"SV.SVEngine", R"({"threadCount": 3})", ""},
      {"host.BoxVolume", R"({"size": [1, 3e38, 1]})", "field \"size[1]\": 3e+38 is outside (0, 100000]"},
      {"host.BoxVolume", R"({"size": [1, 0, 1]})", "field \"size[1]\": 0 is outside (0, 100000]"},
      {"host.SphereVolume", R"({"radius": -1})", "field \"radius\": -1 is outside (0, 100000]"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.fields);
    // The world comes first so that components register with it.
    std::string scene = std::string(R"({"objects": [{"name": "W", "components": [{"type": "SV.SVEngine"}]},
        {"name": "Thing\nwith a newline", "components": [{"type": ")") +
                        c.type + R"(", "fields": )" + c.fields + "}]}]}";
    std::string error;
    host::Scene* loaded = host.LoadJson(scene, &error);
    // An empty string starts with its terminator, so this picks the accepted rows; they need only
    // a non-null scene and skip the error checks.
    if (*c.expected == 0) {
      EXPECT_NE(loaded, nullptr) << error;
      continue;
    }
    // One bad field refuses the whole scene, even though object W before it is valid.
    EXPECT_EQ(loaded, nullptr);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // JSON turns the \n in the name into a real newline, so the message must escape it again to
    // match here.
    EXPECT_NE(error.find("object \"Thing\\nwith a newline\""), std::string::npos) << "names are escaped: " << error;
  }
  host::Log::SetEchoToStderr(true);
}

TEST(SettingRangesTest, InspectorSetsAndTheIterationSetterRefuseTheSameValues) {
  RegisterEngineTypes();
  host::HeadlessHost host;
  host::Log::SetEchoToStderr(false);
  std::string error;
  ASSERT_NE(host.LoadJson(R"({"objects": [{"name": "W", "components": [{"type": "SV.SVEngine"}]}]})", &error), nullptr)
      << error;
  SVEngine* world = SVEngine::Instance();
  ASSERT_NE(world, nullptr);
  const host::FieldInfo* gravity = SVEngine::StaticType().FindField("Gravity");
  ASSERT_NE(gravity, nullptr);
  // Only y breaks the range, so the error names index 1: -1e5 lies below -10000.
  EXPECT_FALSE(gravity->Set(*world, host::Json::array({0, -1e5, 0}), error));
  EXPECT_NE(error.find("Gravity[1]: -100000 is outside [-10000, 10000]"), std::string::npos) << error;
  EXPECT_FLOAT_EQ(world->Gravity.y, -9.81f) << "a refused value leaves the field as it was";

  int warnings = 0;
  // Must be subscribed before the setter calls below, or their warnings go uncounted.
  host::ScopedLogSubscription count(
      [&](const std::string&, const std::string&, host::LogType t) { warnings += t == host::LogType::Warning; });
  for (int n : {0, -3, 2000000000}) world->SetNumIterations(n);
  // The scene gave no iteration count, so 64 is the default, kept through all three refusals with
  // one warning each.
  EXPECT_EQ(world->NumIterations(), 64);
  EXPECT_EQ(warnings, 3);
  // The upper limit itself is accepted.
  world->SetNumIterations(1000);
  EXPECT_EQ(world->NumIterations(), 1000);
  host::Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace SV
