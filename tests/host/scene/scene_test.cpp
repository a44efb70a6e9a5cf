// Scenes and object queries: hierarchy walks, component look-ups on objects,
// their children and parents, and look-ups over every loaded scene.
#include <gtest/gtest.h>

#include "HookRecorder.h"
#include "host/headless/HeadlessHost.h"
#include "host/physics/PhysicsWorld.h"

namespace host::test {
namespace {

// OtherMarker derives from Marker, so a look-up for Marker also returns an OtherMarker, while a
// look-up for OtherMarker passes over plain Markers.
class Marker : public Component {};
class OtherMarker : public Marker {};

class SceneTest : public ::testing::Test {
 protected:
  // Root ─┬─ A ── A1 (inactive)
  //       └─ B
  // Second
  void SetUp() override {
    root = host.Create("Root");
    a = host.Create("A", &root->transform());
    a1 = host.Create("A1", &a->transform());
    b = host.Create("B", &root->transform());
    second = host.Create("Second");
    // Only A1 is switched off, under a parent that stays active, so a query that leaves it out
    // does so because of its own state.
    a1->SetActive(false);
  }
  HeadlessHost host;
  SceneObject *root, *a, *a1, *b, *second;
};

TEST_F(SceneTest, WalksParentsBeforeChildrenInOrder) {
  std::vector<std::string> names;
  host.scene().ForEachObject([&](SceneObject& o) { names.push_back(o.name); });
  EXPECT_EQ(names, (std::vector<std::string>{"Root", "A", "A1", "B", "Second"}));
  EXPECT_EQ(host.scene().GetRootObjects(), (std::vector<SceneObject*>{root, second}));
  EXPECT_EQ(host.scene().FindByPath("Root/A/A1"), a1);
  EXPECT_EQ(host.scene().FindByPath("/Root/B"), b);
}

TEST_F(SceneTest, ComponentsInChildrenAndParents) {
  auto* onA1 = a1->AddComponent<Marker>();
  auto* onB = b->AddComponent<OtherMarker>();
  auto* onRoot = root->AddComponent<Marker>();

  EXPECT_EQ(root->GetComponentInChildren<Marker>(), onRoot);
  EXPECT_EQ(a->GetComponentInChildren<Marker>(), nullptr);  // A1 is inactive
  EXPECT_EQ(a->GetComponentInChildren<Marker>(true), onA1);
  // Results come in hierarchy order, parents first. With inactive objects included, onA1 lands
  // between the other two because A's whole subtree is walked before B.
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(), (std::vector<Marker*>{onRoot, onB}));
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true), (std::vector<Marker*>{onRoot, onA1, onB}));
  EXPECT_EQ(root->GetComponentInChildren<OtherMarker>(), onB);

  EXPECT_EQ(b->GetComponentInParent<Marker>(), onB);
  EXPECT_EQ(a->GetComponentInParent<Marker>(), onRoot);
  EXPECT_EQ(a1->GetComponentInParent<Marker>(), onRoot);  // skips itself: inactive
  EXPECT_EQ(a1->GetComponentInParent<Marker>(true), onA1);
  // The upward walk starts at the object itself, so the nearest match comes first and the root's
  // last.
  EXPECT_EQ(b->GetComponentsInParent<Marker>(), (std::vector<Marker*>{onB, onRoot}));
}

TEST_F(SceneTest, FindSkipsInactiveObjectsAndReadsPaths) {
  a->tag = "Player";
  a1->tag = "Player";
  second->tag = "Player";
  // A bare name matches at any depth, here a child of Root. A name with slashes is read as a path
  // from a root.
  EXPECT_EQ(SceneObject::Find("A"), a);
  EXPECT_EQ(SceneObject::Find("A1"), nullptr);
  EXPECT_EQ(SceneObject::Find("Root/B"), b);
  EXPECT_EQ(SceneObject::Find("Root/A/A1"), nullptr);
  EXPECT_EQ(SceneObject::Find("Nobody"), nullptr);
  EXPECT_EQ(SceneObject::FindWithTag("Player"), a);
  EXPECT_EQ(SceneObject::FindObjectsWithTag("Player"), (std::vector<SceneObject*>{a, second}));
  EXPECT_TRUE(a->CompareTag("Player"));
}

TEST_F(SceneTest, FindObjectsOfTypeCoversEveryLoadedScene) {
  auto* kept = host.Create("Kept")->AddComponent<Marker>();
  // This takes Kept out of the active scene, so finding it below means the look-up went past that
  // scene.
  SceneObject::DontDestroyOnLoad(&kept->sceneObject());
  auto* here = b->AddComponent<Marker>();
  auto* hidden = a1->AddComponent<Marker>();
  auto* gone = second->AddComponent<Marker>();
  // No frame is run after this call, yet even the query that includes inactive objects must leave
  // the component out.
  SceneObject::Destroy(gone);

  // The active scene first, then the others.
  EXPECT_EQ(SceneObject::FindObjectOfType<Marker>(), here);
  EXPECT_EQ(SceneObject::FindObjectsOfType<Marker>(), (std::vector<Marker*>{here, kept}));
  EXPECT_EQ(SceneObject::FindObjectsOfType<Marker>(true), (std::vector<Marker*>{hidden, here, kept}));
  EXPECT_EQ(SceneObject::FindObjectOfType<OtherMarker>(), nullptr);
}

TEST_F(SceneTest, ParentingIntoAnotherSceneMovesTheSubtree) {
  Scene& first = host.scene();
  Scene& other = host.app().CreateScene("Other");
  SceneObject* anchor = SceneObject::CreateIn(other, "Anchor");
  // The count is compared before and after, so the test relies on the two objects that leave, A
  // and A1, and not on how many the fixture makes.
  std::size_t before = first.objectCount();
  a->transform().SetParent(&anchor->transform());
  EXPECT_EQ(&a->scene(), &other);
  EXPECT_EQ(&a1->scene(), &other);
  EXPECT_EQ(first.objectCount(), before - 2);
  EXPECT_EQ(other.FindByPath("Anchor/A/A1"), a1);
  EXPECT_EQ(first.FindByPath("Root/A"), nullptr);
  // Detaching makes A a root of the scene it is in now, after Anchor. It does not go back to the
  // scene it came from.
  a->transform().SetParent(nullptr);
  EXPECT_EQ(other.GetRootObjects(), (std::vector<SceneObject*>{anchor, a}));
}

TEST_F(SceneTest, PhysicsWorldIsMadeOnFirstUse) {
  // This has to be asked before the first call to physics(), because that call creates the world.
  EXPECT_FALSE(host.scene().hasPhysics());
  PhysicsWorld& w = host.scene().physics();
  EXPECT_EQ(&host.scene().physics(), &w);
  EXPECT_TRUE(host.scene().hasPhysics());
}

TEST_F(SceneTest, CreateNamesParentsAndHides) {
  SceneObject* o = SceneObject::Create("Hidden", &b->transform(), HideFlags::HideAndDontSave);
  EXPECT_EQ(o->name, "Hidden");
  EXPECT_EQ(o->transform().parent(), &b->transform());
  EXPECT_EQ(&o->scene(), &host.scene());
  // HideAndDontSave is a combination of flags, so one of its bits is tested instead of comparing
  // the whole value.
  EXPECT_TRUE(HasFlag(o->hideFlags, HideFlags::DontSaveInEditor));
  EXPECT_EQ(o->layer, 0);
  EXPECT_EQ(o->tag, "Untagged");
}

}  // namespace
}  // namespace host::test
