// The figure of the README's engine notes: with SoftCFM a resting box sinks
// about mass x g x soft_cfm x step / (ERP x 4 corners), so heavy bodies need
// a smaller soft_cfm (or hard contacts).
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTypes.h"
#include "engine/core/SVEngine.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV {
namespace {

float RestingSink(float mass, float softCfm) {
  host::HeadlessHost host;
  std::string scene = R"({"objects": [
      {"name": "World", "components": [{"type": "SV.SVEngine"},
          {"type": "SV.SVSurfaceParameters", "fields": {"mode": ["Bounce", "SoftCFM"], "soft_cfm": )" +
                      std::to_string(softCfm) + R"(}}]},
      {"name": "Ground", "components": [{"type": "host.BoxVolume", "fields": {"size": [40, 1, 40], "center": [0, -0.5, 0]}},
          {"type": "SV.SVPlaneCollider"}]},
      {"name": "Heavy", "position": [0, 0.5, 0], "components": [{"type": "SV.SVRigidbody"},
          {"type": "SV.SVMassBehaviour", "fields": {"computeMode": "ValueIsFinalMass", "value": )" +
                      std::to_string(mass) + R"(}},
          {"type": "host.BoxVolume", "fields": {"size": [1, 1, 1]}}, {"type": "SV.SVBoxCollider"}]}]})";
  std::string error;
  EXPECT_NE(host.LoadJson(scene, &error), nullptr) << error;
  host.Step(200);
  host::SceneObject* heavy = host::SceneObject::Find("Heavy");
  return heavy ? 0.5f - heavy->transform().position().y : 1e9f;
}

TEST(SoftContactSink, RestingDepthGrowsWithMassTimesSoftCfm) {
  RegisterEngineTypes();
  host::Log::SetEchoToStderr(false);
  struct Case {
    float mass, softCfm, expected;  // expected = mass * 9.81 * soft_cfm * 0.02 / (0.2 * 4)
  } cases[] = {
      {1, 0.01f, 0.00245f},
      {10, 0.01f, 0.0245f},
      {100, 0.01f, 0.245f},
      {100, 0.0004f, 0.0098f},   // the README's fitting value for 100 kg: under 1 cm
      {1000, 0.00004f, 0.0098f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mass) + " kg, soft_cfm " + std::to_string(c.softCfm));
    EXPECT_NEAR(RestingSink(c.mass, c.softCfm), c.expected, 0.1f * c.expected + 1e-4f);
  }
  EXPECT_GT(RestingSink(1000, 0.01f), 1.0f) << "1,000 kg on the default softness falls through";
  host::Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace SV
