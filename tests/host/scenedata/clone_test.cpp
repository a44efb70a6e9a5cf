/*
 * Checks that cloning a scene object gives an independent copy of its whole subtree. The fixture
 * builds a template whose references point inside it, outside it and at nothing, and the tests
 * clone it and compare the copy with the template. References into the subtree must land on the
 * copies, while others must stay as they were. Hook behaviour is read from counters kept by Sink,
 * one of them static and so shared by all instances. Clones go into the application's live scene,
 * except in the last test, where a dormant scene must run no hooks.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "host/app/Application.h"
#include "host/scene/FieldInfo.h"
#include "host/services/Log.h"

using namespace scenedata_test;

namespace {

// A live scene holding a template: Template (Sink) with children Arm (Target,
// Sink disabled) and Off (inactive), and an object outside the template.
class CloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    scene = &app.CreateScene("clone");
    tmpl = host::SceneObject::CreateIn(*scene, "Template");
    tmpl->tag = "Spawn";
    tmpl->layer = 9;
    tmpl->transform().SetLocalPosition({1, 2, 3});
    tmpl->transform().SetLocalScale({2, 2, 2});
    arm = host::SceneObject::CreateIn(*scene, "Arm", &tmpl->transform());
    arm->transform().SetLocalPosition({0, 1, 0});
    off = host::SceneObject::CreateIn(*scene, "Off", &tmpl->transform());
    off->SetActive(false);
    outside = host::SceneObject::CreateIn(*scene, "Outside");
    outsideTarget = outside->AddComponent<Target>();

    sink = tmpl->AddComponent<Sink>();
    armTarget = arm->AddComponent<Target>();
    armTarget->value = 8;
    armSink = arm->AddComponent<Sink>();
    armSink->SetEnabled(false);

    sink->count = 77;
    sink->label = "template";
    sink->mode = Mode::Fast;
    sink->bits = Bits::Green;
    sink->object = arm;
    sink->target = armTarget;
    // A component that refers to itself: in a clone this must become the clone, not the template's
    // Sink.
    sink->anyComponent = sink;
    sink->settings.watch = tmpl;
    sink->settings.steps = 3;
    sink->shared->samples = 16;
    sink->points = {Point{{1, 2, 3}, Mode::Slow}};
    // One reference into the template, one out of it and one null, so a single list covers the
    // three outcomes of remapping.
    sink->targets = {armTarget, outsideTarget, nullptr};
    armSink->object = outside;
    // Reset last, because the two Sinks added above to a live scene have already been counted.
    // From here on the counter shows just what cloning creates.
    Sink::createdCount = 0;
  }

  host::Application app;
  host::Scene* scene = nullptr;
  host::SceneObject* tmpl = nullptr;
  host::SceneObject* arm = nullptr;
  host::SceneObject* off = nullptr;
  host::SceneObject* outside = nullptr;
  Target* outsideTarget = nullptr;
  Target* armTarget = nullptr;
  Sink* sink = nullptr;
  Sink* armSink = nullptr;
};

TEST_F(CloneTest, CopiesTheHierarchyWithComponentsFieldsAndState) {
  host::SceneObject* copy = host::SceneObject::Clone(*tmpl);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, tmpl);
  EXPECT_EQ(&copy->scene(), scene);
  EXPECT_EQ(copy->transform().parent(), nullptr);
  EXPECT_EQ(copy->name, "Template");
  EXPECT_EQ(copy->tag, "Spawn");
  EXPECT_EQ(copy->layer, 9);
  EXPECT_EQ(copy->transform().localPosition(), host::Vec3(1, 2, 3));
  EXPECT_EQ(copy->transform().localScale(), host::Vec3(2, 2, 2));
  ASSERT_EQ(copy->transform().childCount(), 2);
  host::SceneObject& copyArm = copy->transform().GetChild(0)->sceneObject();
  host::SceneObject& copyOff = copy->transform().GetChild(1)->sceneObject();
  EXPECT_EQ(copyArm.name, "Arm");
  EXPECT_EQ(copyArm.transform().localPosition(), host::Vec3(0, 1, 0));
  EXPECT_FALSE(copyOff.activeSelf());
  EXPECT_TRUE(copyArm.activeSelf());

  Sink* s = copy->GetComponent<Sink>();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s, sink);
  // Every field that holds no reference has the template's value.
  host::FieldContext plain;
  // Fields are compared by their written form, so the two separate records behind "shared" match
  // by content. References are skipped since they differ by design: the single ones by kind,
  // "targets" by name because its kind is List, and "settings" by name because it holds "watch".
  for (const host::FieldInfo& f : Sink::StaticType().fields) {
    if (f.kind() == host::FieldKind::ObjectRef || f.kind() == host::FieldKind::ComponentRef || f.name == "targets" ||
        f.name == "settings")
      continue;
    EXPECT_EQ(f.Write(*s, plain), f.Write(*sink, plain)) << f.name;
  }
  // The loop above leaves out "settings" as a whole, so its plain member is checked here.
  EXPECT_EQ(s->settings.steps, 3);
  ASSERT_NE(copyArm.GetComponent<Target>(), nullptr);
  EXPECT_EQ(copyArm.GetComponent<Target>()->value, 8);
  ASSERT_NE(copyArm.GetComponent<Sink>(), nullptr);
  EXPECT_FALSE(copyArm.GetComponent<Sink>()->enabled());
  EXPECT_TRUE(copy->GetComponent<Sink>()->enabled());
}

TEST_F(CloneTest, ReferencesIntoTheCopiedHierarchyPointAtTheCopies) {
  host::SceneObject* copy = host::SceneObject::Clone(*tmpl);
  ASSERT_NE(copy, nullptr);
  host::SceneObject* copyArm = &copy->transform().GetChild(0)->sceneObject();
  Sink* s = copy->GetComponent<Sink>();
  EXPECT_EQ(s->object.get(), copyArm);
  EXPECT_EQ(s->target.get(), copyArm->GetComponent<Target>());
  EXPECT_EQ(s->anyComponent.get(), s) << "a reference to itself follows the copy";
  EXPECT_EQ(s->settings.watch.get(), copy) << "references inside records are remapped";
  ASSERT_EQ(s->targets.size(), 3u);
  EXPECT_EQ(s->targets[0].get(), copyArm->GetComponent<Target>()) << "and inside lists";
  EXPECT_EQ(s->targets[1].get(), outsideTarget) << "references outside the copy are kept";
  EXPECT_FALSE(s->targets[2]);
  // Outside is not part of the copied subtree, so the copied Arm still refers to the original
  // object.
  EXPECT_EQ(copyArm->GetComponent<Sink>()->object.get(), outside);
  // The template is untouched.
  EXPECT_EQ(sink->object.get(), arm);
  EXPECT_EQ(sink->settings.watch.get(), tmpl);
}

TEST_F(CloneTest, RecordsAreTheCopysOwn) {
  host::SceneObject* copy = host::SceneObject::Clone(*tmpl);
  Sink* s = copy->GetComponent<Sink>();
  ASSERT_TRUE(s->shared);
  // The pointers must differ while the contents agree. A copied shared_ptr would pass the samples
  // check but let the writes below reach the template.
  EXPECT_NE(s->shared, sink->shared);
  EXPECT_EQ(s->shared->samples, 16u);
  s->shared->enabled = false;
  s->settings.steps = 1;
  s->points[0].mode = Mode::Off;
  EXPECT_TRUE(sink->shared->enabled);
  EXPECT_EQ(sink->settings.steps, 3);
  EXPECT_EQ(sink->points[0].mode, Mode::Slow);
}

TEST_F(CloneTest, HooksRunOnTheCopyAfterItsFieldsAreSet) {
  host::SceneObject* copy = host::SceneObject::Clone(*tmpl);
  Sink* s = copy->GetComponent<Sink>();
  Sink* disabled = copy->transform().GetChild(0)->sceneObject().GetComponent<Sink>();
  // One Sink on the root and one on Arm. OnCreate runs for the disabled one too; being disabled
  // holds back just OnEnable.
  EXPECT_EQ(Sink::createdCount, 2);
  EXPECT_EQ(s->countSeenOnCreate, 77);
  EXPECT_EQ(s->enableCalls, 1);
  // armSink's count was never changed, so its copy sees the default of 3.
  EXPECT_EQ(disabled->countSeenOnCreate, 3);
  EXPECT_EQ(disabled->enableCalls, 0) << "a disabled component is not enabled";
}

TEST_F(CloneTest, PlacesTheCopyUnderAParentAtAGivenPose) {
  host::SceneObject* holder = host::SceneObject::CreateIn(*scene, "Holder");
  holder->transform().SetLocalPosition({10, 0, 0});
  host::SceneObject* local = host::SceneObject::Clone(*tmpl, &holder->transform());
  EXPECT_EQ(local->transform().parent(), &holder->transform());
  EXPECT_EQ(local->transform().localPosition(), host::Vec3(1, 2, 3)) << "the local pose is kept";

  host::Quat turn(0, 0.7071068f, 0, 0.7071068f);
  host::SceneObject* placed = host::SceneObject::Clone(*tmpl, {5, 6, 7}, turn, &holder->transform());
  EXPECT_EQ(placed->transform().parent(), &holder->transform());
  // The given pose is in world space. Were it taken as local, the holder at x = 10 would move the
  // copy to x = 15 instead of 5.
  EXPECT_TRUE(host::Approx(placed->transform().position(), {5, 6, 7}, 1e-4f));
  // A quaternion and its negative are the same rotation, so the sign of the dot product is dropped
  // before comparing with 1.
  EXPECT_NEAR(std::fabs(host::Quat::Dot(placed->transform().rotation(), turn)), 1.0f, 1e-5f);
  EXPECT_EQ(placed->transform().localScale(), host::Vec3(2, 2, 2));
}

TEST_F(CloneTest, CloningUnderItselfCopiesOnlyTheOriginalChildren) {
  host::SceneObject* copy = host::SceneObject::Clone(*tmpl, &tmpl->transform());
  ASSERT_NE(copy, nullptr);
  // Arm, Off and the new copy. The copy itself must have just the first two: if children were
  // collected after it was attached, it would find itself among them.
  EXPECT_EQ(tmpl->transform().childCount(), 3);
  EXPECT_EQ(copy->transform().childCount(), 2);
}

TEST_F(CloneTest, ComponentsWithoutTheirOwnRegistrationAreSkippedWithAnError) {
  host::SceneObject* mixed = host::SceneObject::CreateIn(*scene, "Mixed");
  mixed->AddComponent<UnregisteredTarget>();
  mixed->AddComponent<Target>()->value = 4;
  std::vector<std::string> errors;
  // Collects error messages for as long as the subscription object lives, so it must be set up
  // before the call to Clone.
  host::ScopedLogSubscription listen([&](const std::string& message, const std::string&, host::LogType type) {
    if (type == host::LogType::Error) errors.push_back(message);
  });
  host::SceneObject* copy = host::SceneObject::Clone(*mixed);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->components().size(), 1u);
  EXPECT_EQ(copy->GetComponent<Target>()->value, 4);
  // The one remaining component must be the plain Target with value 4, not a leftover of the
  // skipped type, which would also answer to GetComponent<Target>.
  EXPECT_EQ(dynamic_cast<UnregisteredTarget*>(copy->components()[0].get()), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot be cloned"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("\"Mixed\""), std::string::npos) << errors[0];
}

TEST_F(CloneTest, CopiesIntoADormantSceneRunNoHooks) {
  // A scene constructed directly, without the application, is dormant. The parent passed to Clone
  // decides which scene the copy joins.
  host::Scene dormant("building", 0);
  host::SceneObject* holder = host::SceneObject::CreateIn(dormant, "Holder");
  host::SceneObject* copy = host::SceneObject::Clone(*tmpl, &holder->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(&copy->scene(), &dormant);
  EXPECT_EQ(Sink::createdCount, 0);
  Sink* s = copy->GetComponent<Sink>();
  // Still the initial -1, so OnCreate has not run, although the field values and remapped
  // references are already in place.
  EXPECT_EQ(s->countSeenOnCreate, -1);
  EXPECT_EQ(s->count, 77);
  EXPECT_EQ(s->object.get(), &copy->transform().GetChild(0)->sceneObject());
}

}  // namespace
