// Joints in scene files: body references, an Axis by name, the nested
// limit/motor record (partial, cleared, or wrong), the distance joint's end
// points as plain object references, and a saved scene that loads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/EngineTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/SVDistance.h"
#include "engine/joints/SVHinge.h"
#include "engine/joints/SVHinge2.h"
#include "host/app/HostTypes.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneFile.h"
#include "host/scene/SceneObject.h"

namespace SV {
namespace {

// Both registries are filled before parsing because the JSON names its components by type. The
// objects text goes in as it stands, so it must be a valid list without a comma at its end. A
// refused scene gives null, with the reason in error.
std::unique_ptr<host::Scene> Read(const std::string& objects, std::string& error) {
  host::RegisterHostTypes();
  RegisterEngineTypes();
  return host::ReadSceneJson(R"({"objects": [)" + objects + "]}", "test.scene.json", "test", 0, error);
}

// Ends with a comma, so another object has to follow it. Wheel carries a body, while Tip is a bare
// object that can serve just as a plain object reference.
const char* kBodies = R"(
  {"name": "Car", "components": [{"type": "SV.SVRigidbody"}], "children": [
    {"name": "Wheel", "components": [{"type": "SV.SVRigidbody"}]},
    {"name": "Tip"}]},)";

// The record passes through three stages: partial JSON into the joint, the whole scene out and in
// again, then one member edited through the field's JSON form.
TEST(JointSceneFileTest, FieldsReferencesAndNestedRecordLoadAndSaveBack) {
  std::string error;
  auto scene = Read(std::string(kBodies) + R"(
    {"name": "Hinge", "components": [{"type": "SV.SVHinge", "fields": {
      "body1": {"ref": "Car/Wheel", "component": "SV.SVRigidbody"}, "axis": "Z",
      "limot": {"vel": 90, "fmax": 5, "lostop": -45}}}]},
    {"name": "Rope", "components": [{"type": "SV.SVDistance", "fields": {
      "body1": {"ref": "Car", "component": "SV.SVRigidbody"}, "endPoint1": {"ref": "Car/Tip"},
      "targetDistance": 2, "lowLimit": false}}]},
    {"name": "Wheel2", "components": [{"type": "SV.SVHinge2", "fields": {
      "body0": {"ref": "Car", "component": "SV.SVRigidbody"}, "susp_erp": 0.3, "limot1": {"fmax": 1}}}]})",
                    error);
  // Fatal, since the lines below dereference the scene.
  ASSERT_NE(scene, nullptr) << error;
  SVHinge* h = scene->FindByPath("Hinge")->GetComponent<SVHinge>();
  EXPECT_EQ(h->body1.get(), scene->FindByPath("Car/Wheel")->GetComponent<SVRigidbody>());
  EXPECT_EQ(h->axis, Axis::Z);
  EXPECT_EQ(h->limot->vel, 90.0f);
  EXPECT_EQ(h->limot->lostop, -45.0f);
  EXPECT_EQ(h->limot->histop, Constraint::UNBOUNDED);  // unnamed members keep their initial values
  EXPECT_EQ(h->limot->stop_cfm, 1e-4f);
  SVDistance* d = scene->FindByPath("Rope")->GetComponent<SVDistance>();
  // This reference names no component, so it resolves to the object itself.
  EXPECT_EQ(d->endPoint1.get(), scene->FindByPath("Car/Tip"));
  EXPECT_FALSE(d->lowLimit);
  SVHinge2* w = scene->FindByPath("Wheel2")->GetComponent<SVHinge2>();
  EXPECT_EQ(w->susp_erp, 0.3f);
  EXPECT_EQ(w->limot1->fmax, 1.0f);

  // Saved, every record is written whole (unbounded stops included) and reads back.
  std::string text = host::WriteSceneJson(*scene, error);
  ASSERT_TRUE(error.empty()) << error;
  auto again = host::ReadSceneJson(text, "saved.scene.json", "saved", 0, error);
  ASSERT_NE(again, nullptr) << error;
  SVHinge* h2 = again->FindByPath("Hinge")->GetComponent<SVHinge>();
  EXPECT_EQ(h2->limot->histop, Constraint::UNBOUNDED);
  EXPECT_EQ(h2->limot->fmax, 5.0f);
  // Both scenes are still alive, so different addresses do mean different records.
  EXPECT_NE(h2->limot, h->limot);  // each joint owns its record

  // The inspector's path: the record as JSON, one member changed, set back.
  const host::FieldInfo* f = SVHinge::StaticType().FindField("limot");
  ASSERT_NE(f, nullptr);
  // The value holds the whole record, so setting it back must also carry through the members that
  // were not edited, such as the -45 stop.
  host::Json value = f->Get(*h2);
  value["histop"] = 30;
  std::string setError;
  EXPECT_TRUE(f->Set(*h2, value, setError)) << setError;
  EXPECT_EQ(h2->limot->histop, 30.0f);
  EXPECT_EQ(h2->limot->lostop, -45.0f);
}

// Each case spoils one field of an otherwise valid hinge. The error must name the object and the
// field, with a dotted path for a member of the nested record.
TEST(JointSceneFileTest, BadJointFieldsAreRefusedWithTheirPlace) {
  struct Case {
    const char* fields;
    const char* expected;
  };
  // In order: an unknown axis name, a wrong value type, an unknown member, two numbers out of
  // range and a reference that finds no object.
  const Case cases[] = {
      {R"("axis": "W")", "axis"},
      {R"("limot": {"vel": "fast"})", "limot.vel"},
      {R"("limot": {"speed": 1})", "limot.speed"},
      {R"("limot": {"bounce": 1.5})", "limot.bounce"},  // more than the impact speed back
      {R"("limot": {"stop_cfm": -1})", "limot.stop_cfm"},
      {R"("body1": {"ref": "Nowhere", "component": "SV.SVRigidbody"})", "body1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::string error;
    auto scene = Read(std::string(kBodies) + R"({"name": "Hinge", "components": [{"type": "SV.SVHinge", "fields": {)" +
                          c.fields + "}}]}",
                      error);
    // Not fatal, because nothing below uses the scene and the remaining cases can still run.
    EXPECT_EQ(scene, nullptr);
    EXPECT_NE(error.find("Hinge"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

// An explicit null differs from leaving limot out: it removes the record, where omission keeps one
// with initial values.
TEST(JointSceneFileTest, ClearedRecordActsAsAnUnconfiguredOne) {
  std::string error;
  auto scene = Read(std::string(kBodies) + R"({"name": "Hinge", "components": [{"type": "SV.SVHinge", "fields": {
      "body1": {"ref": "Car/Wheel", "component": "SV.SVRigidbody"}, "limot": null}}]})",
                    error);
  ASSERT_NE(scene, nullptr) << error;
  SVHinge* h = scene->FindByPath("Hinge")->GetComponent<SVHinge>();
  EXPECT_EQ(h->limot, nullptr);
  Info1 info;
  h->getInfo1(info);  // no crash: the record comes back with its initial values
  ASSERT_NE(h->limot, nullptr);
  // Five is the hinge's own row count. A sixth would mean that the recreated record had a motor or
  // a stop at work.
  EXPECT_EQ(info.m, 5);
}

}  // namespace
}  // namespace SV
