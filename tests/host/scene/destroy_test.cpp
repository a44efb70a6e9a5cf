// Deferred destruction, weak references and instance ids.
#include <gtest/gtest.h>

#include "HookRecorder.h"
#include "host/headless/HeadlessHost.h"

namespace host::test {
namespace {

// Members are destroyed in reverse order, so the host goes first while the log is still there. Do
// not swap the two.
class DestroyTest : public ::testing::Test {
 protected:
  HookLog log;  // outlives the host: shutdown hooks still write to it
  HeadlessHost host;
};

TEST_F(DestroyTest, ObjectAndChildrenGoAtTheEndOfTheFrame) {
  SceneObject* parent = host.Create("P");
  auto* a = parent->AddComponent<Recorder>(log, "A");
  SceneObject* child = host.Create("C", &parent->transform());
  auto* b = child->AddComponent<Recorder>(log, "B");
  host.Step();
  // Weak references turn false once their target is freed. After the step that ends the frame the
  // raw pointers dangle, so the checks from there on use the references and the scene's counts.
  Ref<SceneObject> refParent = parent;
  Ref<SceneObject> refChild = child;
  Ref<Recorder> refB = b;

  SceneObject::Destroy(parent);
  // Marked at once, still there until the frame ends.
  EXPECT_TRUE(parent->IsDestroying());
  EXPECT_TRUE(child->IsDestroying());
  EXPECT_TRUE(a->IsDestroying());
  EXPECT_TRUE(refChild);
  // Lookups already leave out a component marked for destruction, although the reference above
  // shows the child itself is still alive.
  EXPECT_EQ(child->GetComponent<Recorder>(), nullptr);

  log.Clear();
  host.Step();
  // No frame hooks for the doomed; OnDisable for all, then OnDestroy for all.
  EXPECT_EQ(log.lines, Lines({"A.Disable", "B.Disable", "A.Destroy", "B.Destroy"}));
  EXPECT_FALSE(refParent);
  EXPECT_FALSE(refChild);
  EXPECT_FALSE(refB);
  EXPECT_EQ(host.scene().objectCount(), 0u);
  EXPECT_TRUE(host.scene().GetRootObjects().empty());
}

TEST_F(DestroyTest, DestroyingAComponentKeepsItsObject) {
  SceneObject* o = host.Create("O");
  auto* a = o->AddComponent<Recorder>(log, "A");
  o->AddComponent<Recorder>(log, "B");
  Ref<Recorder> refA = a;
  log.Clear();
  SceneObject::Destroy(a);
  // The lookup passes over the doomed A and finds B before any step has run. The step then removes
  // A from the object's list.
  EXPECT_EQ(o->GetComponent<Recorder>()->label(), "B");
  host.Step();
  EXPECT_EQ(log.Only({"Disable", "Destroy"}), Lines({"A.Disable", "A.Destroy"}));
  EXPECT_FALSE(refA);
  ASSERT_EQ(o->components().size(), 1u);
  EXPECT_EQ(o->GetComponents<Recorder>().size(), 1u);
}

TEST_F(DestroyTest, DisabledComponentGetsOnlyOnDestroy) {
  auto* a = host.Spawn<Recorder>("A", log, "A");
  // This delivers OnDisable right away, and the log is cleared after it. Teardown must not send it
  // a second time.
  a->SetEnabled(false);
  log.Clear();
  SceneObject::Destroy(&a->sceneObject());
  host.Step();
  EXPECT_EQ(log.lines, Lines({"A.Destroy"}));
}

TEST_F(DestroyTest, DestroyInsideAHookSkipsTheTargetsLaterHooks) {
  auto* a = host.Spawn<Recorder>("A", log, "A");
  auto* b = host.Spawn<Recorder>("B", log, "B");
  host.Step();
  Ref<Recorder> refB = b;
  // A comes before B in hierarchy order, so B is marked before its own frame hook is due. It
  // misses Frame and AfterFrame and is still gone when this step ends.
  a->on["Frame"] = [&](Recorder&) { SceneObject::Destroy(&b->sceneObject()); };
  log.Clear();
  host.Step();
  EXPECT_EQ(log.Only({"Frame", "AfterFrame", "Disable", "Destroy"}),
            Lines({"A.Frame", "A.AfterFrame", "B.Disable", "B.Destroy"}));
  EXPECT_FALSE(refB);
}

TEST_F(DestroyTest, DestructionRequestedByTeardownHooksFinishesInTheSameFrame) {
  auto* a = host.Spawn<Recorder>("A", log, "A");
  auto* other = host.Spawn<Recorder>("Other", log, "Other");
  Ref<Recorder> refOther = other;
  // Other is marked while teardown is already running. The end of the frame therefore has to go on
  // until nothing is marked, or Other would live one frame longer.
  a->on["Destroy"] = [&](Recorder&) { SceneObject::Destroy(&other->sceneObject()); };
  // A child made while the parent is being disabled dies with it.
  a->on["Disable"] = [&](Recorder& r) {
    SceneObject* late = SceneObject::Create("Late", &r.transform());
    late->AddComponent<Recorder>(log, "Late");
  };
  SceneObject::Destroy(&a->sceneObject());
  log.Clear();
  host.Step();
  EXPECT_FALSE(refOther);
  EXPECT_EQ(host.scene().objectCount(), 0u);
  // Late still gets its creation hook although its parent is doomed, and it dies in hierarchy
  // order after A. Other comes last because it was marked during A's OnDestroy.
  EXPECT_EQ(log.Only({"Create", "Destroy"}), Lines({"Late.Create", "A.Destroy", "Late.Destroy", "Other.Destroy"}));
}

TEST_F(DestroyTest, ChildMovedOutOfADoomedParentStillGoes) {
  SceneObject* parent = host.Create("P");
  SceneObject* child = host.Create("C", &parent->transform());
  child->AddComponent<Recorder>(log, "C");
  Ref<SceneObject> refChild = child;
  SceneObject::Destroy(parent);
  // The mark was put on the child itself when its parent was destroyed, so leaving the parent
  // afterwards does not save it.
  child->transform().SetParent(nullptr);
  host.Step();
  EXPECT_FALSE(refChild);
  EXPECT_EQ(host.scene().objectCount(), 0u);
}

TEST_F(DestroyTest, DelayedDestructionWaitsForGameTime) {
  SceneObject* o = host.Create("O");
  Ref<SceneObject> ref = o;
  SceneObject::Destroy(o, 0.1f);
  EXPECT_FALSE(o->IsDestroying());
  // A step is 0.02 s. Four steps give 0.08 s, below the delay of 0.1; three more give 0.14 s, past
  // it. Neither check depends on how the sum rounds at exactly 0.1.
  host.Step(4);  // 0.08 s
  EXPECT_TRUE(ref);
  host.Step(3);
  EXPECT_FALSE(ref);
}

TEST_F(DestroyTest, DestroyingTwiceOrNothingIsHarmless) {
  SceneObject* o = host.Create("O");
  SceneObject::Destroy(o);
  // The second call finds the object already marked and must not queue it for freeing twice.
  SceneObject::Destroy(o);
  SceneObject::Destroy(nullptr);
  host.Step();
  EXPECT_EQ(host.scene().objectCount(), 0u);
}

TEST_F(DestroyTest, InstanceIdsAreUniqueAndNeverReused) {
  SceneObject* a = host.Create("A");
  InstanceId first = a->GetInstanceID();
  // Objects and components draw from one rising counter, so the component's id is above that of
  // its object. The ids are copied because the object is freed before the last comparison.
  InstanceId second = a->AddComponent<Recorder>(log, "A")->GetInstanceID();
  EXPECT_GT(second, first);
  SceneObject::Destroy(a);
  host.Step();
  EXPECT_GT(host.Create("B")->GetInstanceID(), second);
}

TEST(RefTest, EmptyAndNullAreTheSame) {
  Ref<SceneObject> empty;
  EXPECT_FALSE(empty);
  EXPECT_TRUE(empty == nullptr);
  EXPECT_EQ(empty.get(), nullptr);
}

}  // namespace
}  // namespace host::test
