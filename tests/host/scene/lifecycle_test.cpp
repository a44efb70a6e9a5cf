// When the host calls component hooks: scene load, enable and disable,
// activation of hierarchies, OnStart, components added inside hooks.
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "HookRecorder.h"
#include "host/headless/HeadlessHost.h"
#include "host/physics/Volume.h"

namespace host::test {
namespace {

// The host is declared last so that it is destroyed first, while the log can still take its
// shutdown hooks. Tests clear the log after setup to keep creation hooks out of the lists they
// compare.
class LifecycleTest : public ::testing::Test {
 protected:
  HookLog log;  // outlives the host: shutdown hooks still write to it
  HeadlessHost host;
};

TEST_F(LifecycleTest, LoadCreatesAndEnablesByExecutionOrderThenHierarchyOrder) {
  // The callback fills the scene while it is dormant; hooks run once it has returned. That lets D
  // be disabled and Off be deactivated before any OnEnable could reach them.
  host.Load("s", [&](Scene& s) {
    auto* root = SceneObject::CreateIn(s, "Root");
    root->AddComponent<Recorder>(log, "A");
    root->AddComponent<Recorder>(log, "D")->SetEnabled(false);
    auto* child = SceneObject::CreateIn(s, "Child", &root->transform());
    child->AddComponent<Recorder>(log, "B");
    // W is added after A, D and B, but its order of -1000 puts it ahead of them. The rest share
    // order 0 and follow the hierarchy depth first: Root with A and D, Child with B, then Off with
    // C.
    SceneObject::CreateIn(s, "World")->AddComponent<Recorder>(log, "W", -1000);
    auto* off = SceneObject::CreateIn(s, "Off");
    off->AddComponent<Recorder>(log, "C");
    off->SetActive(false);
  });
  // Building the dormant scene ran no hook at all; loading ran them in order.
  EXPECT_EQ(log.lines, Lines({"W.Create", "W.Enable", "A.Create", "A.Enable", "D.Create", "B.Create", "B.Enable",
                              "C.Create"}));

  log.Clear();
  // D is disabled and C sits on an inactive object. Both got OnCreate while loading, but neither
  // starts nor receives per-step hooks.
  host.Step();
  EXPECT_EQ(log.Only({"Start", "FixedStep", "Frame"}),
            Lines({"W.Start", "A.Start", "B.Start", "W.FixedStep", "A.FixedStep", "B.FixedStep", "W.Frame", "A.Frame",
                   "B.Frame"}));
}

TEST_F(LifecycleTest, OneFrameRunsThePhasesInOrder) {
  host.Spawn<Recorder>("A", log, "A");
  log.Clear();
  // One step of the host is one frame with one fixed step here, so each phase shows up once.
  host.Step();
  EXPECT_EQ(log.lines, Lines({"A.Start", "A.FixedStep", "A.Frame", "A.AfterFrame", "A.Gui"}));
}

TEST_F(LifecycleTest, EnableAndDisableFollowComponentAndHierarchyState) {
  SceneObject* parent = host.Create("P");
  auto* a = parent->AddComponent<Recorder>(log, "A");
  SceneObject* child = host.Create("C", &parent->transform());
  auto* b = child->AddComponent<Recorder>(log, "B");
  // ChildrenChanged comes from creating C under P, which happens before B exists; that is why it
  // stands ahead of B's creation.
  EXPECT_EQ(log.lines, Lines({"A.Create", "A.Enable", "A.ChildrenChanged", "B.Create", "B.Enable"}));
  log.Clear();

  a->SetEnabled(false);
  a->SetEnabled(false);      // no change, no hook
  parent->SetActive(false);  // only B was still enabled
  EXPECT_FALSE(b->isActiveAndEnabled());
  // enabled() is the component's own flag and does not change with the hierarchy.
  // isActiveAndEnabled() combines that flag with the state of the object and its ancestors.
  EXPECT_TRUE(b->enabled());
  a->SetEnabled(true);       // object inactive: stays quiet
  child->SetActive(false);
  parent->SetActive(true);   // child is inactive by itself
  EXPECT_TRUE(a->isActiveAndEnabled());
  EXPECT_FALSE(child->activeInHierarchy());
  // Activating the parent enabled A but not B, because C was switched off by itself. B's hook
  // comes with this call, so the order in the log is A.Enable, then B.Enable.
  child->SetActive(true);
  EXPECT_EQ(log.lines, Lines({"A.Disable", "B.Disable", "A.Enable", "B.Enable"}));

  log.Clear();
  // Both directions visit the parent's components before the child's: disabling does not run in
  // reverse.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(log.lines, Lines({"A.Disable", "B.Disable", "A.Enable", "B.Enable"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveObjectDisables) {
  SceneObject* off = host.Create("Off");
  off->SetActive(false);
  auto* a = host.Spawn<Recorder>("A", log, "A");
  log.Clear();
  // A's own flag and its object's own state stay on through both moves. The hooks come just from
  // the change in the ancestors' state.
  a->transform().SetParent(&off->transform());
  a->transform().SetParent(nullptr);
  EXPECT_EQ(log.Only({"Enable", "Disable"}), Lines({"A.Disable", "A.Enable"}));
}

TEST_F(LifecycleTest, ActiveInHierarchyFollowsEveryActivationAndMove) {
  // Four levels deep; after each change every object's state is checked
  // against its own and its ancestors' activeSelf.
  std::vector<SceneObject*> all;
  SceneObject* root = host.Create("R");
  SceneObject* a = host.Create("A", &root->transform());
  SceneObject* b = host.Create("B", &a->transform());
  SceneObject* c = host.Create("C", &b->transform());
  SceneObject* other = host.Create("O");
  all = {root, a, b, c, other};
  // Works out the expected state from scratch by walking up the parents, so it does not rely on
  // the value the host reports. The list is captured by reference, which brings D into the checks
  // once it is made.
  auto check = [&](const char* step) {
    for (SceneObject* o : all) {
      bool expected = true;
      for (const Transform* t = &o->transform(); t; t = t->parent()) expected = expected && t->sceneObject().activeSelf();
      EXPECT_EQ(o->activeInHierarchy(), expected) << step << ": " << o->name;
    }
  };
  struct Op {
    const char* what;
    std::function<void()> run;
  };
  // Each step starts from the state the one before it left, so the order matters. For example, C
  // is switched off while A is already off, and must then stay off when A comes back. B, C and D
  // turn active again under A, go inactive with R, and turn active once more when B leaves for the
  // root level.
  std::vector<Op> ops = {
      {"A off", [&] { a->SetActive(false); }},
      {"C off under an inactive A", [&] { c->SetActive(false); }},
      {"A on, C stays off", [&] { a->SetActive(true); }},
      {"B moved under O", [&] { b->transform().SetParent(&other->transform()); }},
      {"O off", [&] { other->SetActive(false); }},
      {"child made under the inactive O", [&] { all.push_back(host.Create("D", &b->transform())); }},
      {"C on below the inactive O", [&] { c->SetActive(true); }},
      {"B back under A", [&] { b->transform().SetParent(&a->transform(), false); }},
      {"R off", [&] { root->SetActive(false); }},
      {"B to the root level", [&] { b->transform().SetParent(nullptr); }},
      {"R on, O on", [&] { root->SetActive(true); other->SetActive(true); }},
  };
  // Checked once before any change, so a wrong initial state is not blamed on the first operation.
  check("built");
  for (const Op& op : ops) {
    op.run();
    check(op.what);
  }
}

TEST_F(LifecycleTest, StartRunsOnceWhenFirstEnabledBeforeItsFirstStep) {
  auto* a = host.Spawn<Recorder>("A", log, "A");
  a->SetEnabled(false);
  // Two whole frames pass while A is disabled, and its start must wait instead of being used up.
  host.Step(2);
  EXPECT_TRUE(log.Only({"Start"}).empty());

  // Enabling twice before the next step must leave one pending start, not two.
  a->SetEnabled(true);
  a->SetEnabled(false);
  a->SetEnabled(true);
  log.Clear();
  host.Step(3);
  Lines startAndSteps = log.Only({"Start", "FixedStep"});
  ASSERT_FALSE(startAndSteps.empty());
  // The start comes ahead of the first fixed step after enabling, although A was created frames
  // earlier.
  EXPECT_EQ(startAndSteps.front(), "A.Start");
  EXPECT_EQ(log.Only({"Start"}).size(), 1u);
}

TEST_F(LifecycleTest, StartRunsBeforeTheFirstFrameWhenNoFixedStepRuns) {
  // With a time scale of zero, game time stands still and no fixed step falls due. Frame hooks
  // still run, so the start cannot depend on a fixed step taking place.
  Time::SetTimeScale(0.0f);
  host.Spawn<Recorder>("A", log, "A");
  log.Clear();
  host.Step();
  EXPECT_EQ(log.Only({"Start", "FixedStep", "Frame"}), Lines({"A.Start", "A.Frame"}));
}

TEST_F(LifecycleTest, ComponentAddedInOnCreateRunsItsHooksAtOnce) {
  SceneObject* o = host.Create("O");
  // The action has to be in place before the component is added, because AddComponent on a live
  // object runs OnCreate inside the call. So the recorder is built on its own and then handed
  // over.
  auto a = std::make_unique<Recorder>(log, "A");
  a->on["Create"] = [&](Recorder& r) { r.sceneObject().AddComponent<Recorder>(log, "N"); };
  o->AddComponent(std::move(a));
  // N's two hooks sit between A's OnCreate and OnEnable: adding N finishes completely before
  // control returns to A.
  EXPECT_EQ(log.lines, Lines({"A.Create", "N.Create", "N.Enable", "A.Enable"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringAFrameStartsBeforeItsFirstFrameHook) {
  auto* a = host.Spawn<Recorder>("A", log, "A");
  bool added = false;
  a->on["Frame"] = [&](Recorder& r) {
    // The action runs in each of A's frames, so this flag keeps a second M from being added in the
    // next step.
    if (added) return;
    added = true;
    r.sceneObject().AddComponent<Recorder>(log, "M", -5);
  };
  // A has not started yet, which is why its start is part of this frame's log.
  log.Clear();
  host.Step();
  // M is created and enabled inside A's frame hook; it gets no per-frame hook
  // until it has started.
  EXPECT_EQ(log.lines, Lines({"A.Start", "A.FixedStep", "A.Frame", "M.Create", "M.Enable", "A.AfterFrame", "A.Gui"}));
  log.Clear();
  host.Step();
  // Its lower execution order puts it first from now on.
  EXPECT_EQ(log.Only({"Start", "FixedStep", "Frame"}),
            Lines({"M.Start", "M.FixedStep", "A.FixedStep", "M.Frame", "A.Frame"}));
}

TEST_F(LifecycleTest, PerStepHooksRunByExecutionOrderThenHierarchyOrder) {
  // Orders interleaved across objects and within one object.
  SceneObject* one = host.Create("One");
  one->AddComponent<Recorder>(log, "1a");
  one->AddComponent<Recorder>(log, "1b", -5);
  SceneObject* two = host.Create("Two");
  two->AddComponent<Recorder>(log, "2a");
  two->AddComponent<Recorder>(log, "2b", 10);
  // Three is created after Two but is a child of One, so it comes ahead of Two in the hierarchy.
  // Creation order alone would give a different list.
  host.Create("Three", &one->transform())->AddComponent<Recorder>(log, "3", -5);
  host.Create("Four")->AddComponent<Recorder>(log, "4", 10);
  // The first step uses up the starts, so the second one shows a settled order.
  host.Step();
  log.Clear();
  host.Step();
  // Order -5 gives 1b then 3, order 0 gives 1a then 2a, and order 10 gives 2b then 4. The
  // execution order splits up the components of one object; the hierarchy decides among equals.
  EXPECT_EQ(log.Only({"FixedStep"}),
            Lines({"1b.FixedStep", "3.FixedStep", "1a.FixedStep", "2a.FixedStep", "2b.FixedStep", "4.FixedStep"}));
}

TEST_F(LifecycleTest, ComponentDisabledByAnEarlierHookMissesThatPhase) {
  auto* a = host.Spawn<Recorder>("A", log, "A");
  auto* b = host.Spawn<Recorder>("B", log, "B");
  host.Step();
  // B has already started and is due right after A in this phase. Disabling it here has to take
  // effect while the phase is running, so B logs OnDisable but neither Frame nor AfterFrame.
  a->on["Frame"] = [&](Recorder&) { b->SetEnabled(false); };
  log.Clear();
  host.Step();
  EXPECT_EQ(log.Only({"Frame", "Disable", "AfterFrame"}), Lines({"A.Frame", "B.Disable", "A.AfterFrame"}));
}

TEST_F(LifecycleTest, ParentAndChildrenChangeHooks) {
  SceneObject* p1 = host.Create("P1");
  p1->AddComponent<Recorder>(log, "p1");
  SceneObject* p2 = host.Create("P2");
  p2->AddComponent<Recorder>(log, "p2");
  SceneObject* c = host.Create("C", &p1->transform());
  c->AddComponent<Recorder>(log, "c");
  SceneObject* g = host.Create("G", &c->transform());
  g->AddComponent<Recorder>(log, "g");
  log.Clear();

  c->transform().SetParent(&p2->transform());
  // The moved object and then its descendants hear of the new parent first; after them the old
  // parent and the new parent hear of their children.
  EXPECT_EQ(log.lines, Lines({"c.ParentChanged", "g.ParentChanged", "p1.ChildrenChanged", "p2.ChildrenChanged"}));

  log.Clear();
  SceneObject::Destroy(c);
  host.Step();
  // P2 is told of the loss after c and g have received OnDestroy, not when they were marked.
  EXPECT_EQ(log.Only({"Destroy", "ChildrenChanged"}), Lines({"c.Destroy", "g.Destroy", "p2.ChildrenChanged"}));
}

TEST_F(LifecycleTest, HeldHooksRunInLoadOrderOnRelease) {
  SceneObject* top = host.Create("Top");
  {
    // Hooks are held for as long as this guard lives, and the closing brace releases them. The
    // inner block is needed: without it they would stay held past the checks below.
    Scene::HoldHooks hold(host.scene());
    top->AddComponent<Recorder>(log, "T");
    SceneObject* copy = host.Create("Copy", &top->transform());
    copy->AddComponent<Recorder>(log, "C");
    host.Create("Engine", &copy->transform())->AddComponent<Recorder>(log, "E", -1000);
    EXPECT_TRUE(log.Only({"Create", "Enable"}).empty());
  }
  // The release sorts what was held as a scene load would: E first by its order of -1000 although
  // it was added last, then T and C by hierarchy.
  EXPECT_EQ(log.Only({"Create", "Enable"}), Lines({"E.Create", "E.Enable", "T.Create", "T.Enable", "C.Create",
                                                   "C.Enable"}));
}

// A class that listens to no per-step hook (as the engine's pooled contacts):
// enabling one leaves the hook lists alone, and its start is placed by itself.
class Starter : public Component {
 public:
  Starter(HookLog& log, std::string label, int executionOrder = 0)
      : log_(log), label_(std::move(label)), type_(&TypeWithOrder(executionOrder)) {}
  const ComponentType& Type() const override { return *type_; }
  void OnStart() override { log_.Add(label_ + ".Start"); }

 private:
  static const ComponentType& TypeWithOrder(int order) {
    // A static of this function, so it is a separate map from the one in Recorder even where the
    // orders are equal. The types live on after the test, as do the pointers to them.
    static std::map<int, ComponentType> types;
    auto [it, fresh] = types.try_emplace(order);
    if (fresh) {
      it->second.name = "test.Starter" + std::to_string(order);
      it->second.executionOrder = order;
      it->second.cppType = typeid(Starter);
      // The empty mask says that no per-step hook is wanted. OnStart is delivered all the same, so
      // a start does not depend on this mask.
      it->second.hooks = 0;
    }
    return it->second;
  }
  HookLog& log_;
  std::string label_;
  const ComponentType* type_;
};

TEST_F(LifecycleTest, ComponentsEnabledInAFrameStartByExecutionOrderThenHierarchyOrder) {
  SceneObject* root = host.Create("Root");
  SceneObject* c1 = host.Create("C1", &root->transform());
  SceneObject* c2 = host.Create("C2", &root->transform());
  SceneObject* c3 = host.Create("C3", &root->transform());
  auto* a = host.Spawn<Recorder>("A", log, "A");
  Starter* doomed = nullptr;
  a->on["Frame"] = [&](Recorder&) {
    // The pointer doubles as a run-once flag: it is set on the first call, so later frames add
    // nothing.
    if (doomed) return;
    // Added against hierarchy order, one twice enabled, one destroyed before its start.
    c3->AddComponent<Starter>(log, "s3");
    Starter* s1 = c1->AddComponent<Starter>(log, "s1");
    // Disabled and enabled again while its start is pending. It must neither lose its place nor
    // start twice.
    s1->SetEnabled(false);
    s1->SetEnabled(true);
    host.Create("N", &c1->transform())->AddComponent<Starter>(log, "n");
    c2->AddComponent<Starter>(log, "e", -5);
    root->AddComponent<Starter>(log, "r");
    doomed = c2->AddComponent<Starter>(log, "gone");
    SceneObject::Destroy(doomed);
  };
  // The starters are added in this step's frame phase, after its starts have run, so they wait for
  // the next step. Clearing the log then leaves that step's starts alone in it.
  host.Step();
  log.Clear();
  host.Step();
  // e leads by its order of -5. The others follow the hierarchy: r on Root, s1 on C1, n on C1's
  // child, s3 on C3. The component that was destroyed while waiting is missing.
  EXPECT_EQ(log.Only({"Start"}), Lines({"e.Start", "r.Start", "s1.Start", "n.Start", "s3.Start"}));
  log.Clear();
  host.Step();
  EXPECT_TRUE(log.Only({"Start"}).empty());
}

// Starts go in the order of the per-step hooks, whether few components wait
// (each placed by itself) or many (a scene loading at once).
TEST_F(LifecycleTest, StartsFollowTheStepOrderForFewAndForMany) {
  for (int count : {12, 600}) {
    SCOPED_TRACE(count);
    host.Load("s" + std::to_string(count), [&](Scene& s) {
      std::vector<SceneObject*> objects;
      // The execution order, i * 5 % 3 - 1, repeats as -1, 1, 0 for i = 0, 1, 2. Neighbours in the
      // scene therefore differ in order, and creation order cannot pass for the right result.
      for (int i = 0; i < count; ++i) {
        // A mixed hierarchy: roots, children and grandchildren, orders -1..1.
        Transform* parent = i % 3 == 0 || objects.empty() ? nullptr : &objects[size_t(i * 7 % int(objects.size()))]->transform();
        std::string name = "O";  // (GCC 12 warns wrongly of overlap on "O" + std::to_string(i))
        name += std::to_string(i);
        objects.push_back(SceneObject::CreateIn(s, name, parent));
        objects.back()->AddComponent<Recorder>(log, std::to_string(i), i * 5 % 3 - 1);
      }
    });
    log.Clear();
    host.Step();
    Lines starts, steps;
    // Cuts each line down to its label, so that starts and fixed steps of the same frame can be
    // compared directly.
    for (const std::string& l : log.Only({"Start"})) starts.push_back(l.substr(0, l.find('.')));
    for (const std::string& l : log.Only({"FixedStep"})) steps.push_back(l.substr(0, l.find('.')));
    // Comparing the two lists alone would also pass if both lacked the same component; the count
    // rules that out.
    ASSERT_EQ(starts.size(), size_t(count));
    EXPECT_EQ(starts, steps);
  }
}

// Starts of components enabled in a frame: one re-parented before its start,
// one added by another's OnStart (started in the same frame), one disabled
// before its start (started once re-enabled), one on an object kept across
// loads (its scene comes first).
TEST_F(LifecycleTest, PendingStartsRunOnceWhereTheirComponentsAreNow) {
  SceneObject* r1 = host.Create("R1");
  SceneObject* r2 = host.Create("R2");
  auto* a = host.Spawn<Recorder>("A", log, "A");
  int frame = 0;
  Starter* z = nullptr;
  a->on["Frame"] = [&](Recorder&) {
    // Counts A's frames so that the setup happens in the first and z is enabled again in the
    // second.
    ++frame;
    if (frame == 1) {
      SceneObject* o = host.Create("O", &r1->transform());
      o->AddComponent<Starter>(log, "x");
      // The start of x is already pending when its object moves from R1 to R2. It must run at the
      // new place, after y on R1, and not at the place it had when it was enabled.
      o->transform().SetParent(&r2->transform());
      auto* y = r1->AddComponent<Recorder>(log, "y");
      // w is added while starts are being run. It joins the same round but goes last, even though
      // its object R2 comes before Gone in the hierarchy.
      y->on["Start"] = [&](Recorder&) { r2->AddComponent<Recorder>(log, "w"); };
      z = r2->AddComponent<Starter>(log, "z");
      // Disabling takes z out of the coming round without losing its start for good.
      z->SetEnabled(false);
      SceneObject* kept = host.Create("Kept");
      kept->AddComponent<Starter>(log, "k");
      SceneObject::DontDestroyOnLoad(kept);
      host.Create("Gone")->AddComponent<Starter>(log, "gone");
    }
    // This runs after the second step's starts, so z has to wait for the third step.
    if (frame == 2) z->SetEnabled(true);
  };
  host.Step();
  log.Clear();
  host.Step();
  // k leads because the kept objects' scene comes first. Then y on R1, x under R2 and gone follow
  // the hierarchy, with the late w at the end.
  EXPECT_EQ(log.Only({"Start"}), Lines({"k.Start", "y.Start", "x.Start", "gone.Start", "w.Start"}));
  log.Clear();
  host.Step();
  EXPECT_EQ(log.Only({"Start"}), Lines({"z.Start"}));
  log.Clear();
  host.Step();
  EXPECT_TRUE(log.Only({"Start"}).empty());
}

// A scene unloaded before its components' starts: they never start (nor
// are they touched once freed); a kept object's and the new scene's do.
TEST_F(LifecycleTest, PendingStartsOfAnUnloadedSceneAreDropped) {
  host.Create("Gone")->AddComponent<Starter>(log, "gone");
  SceneObject* kept = host.Create("Kept");
  kept->AddComponent<Starter>(log, "k");
  SceneObject::DontDestroyOnLoad(kept);
  // Loading frees the old scene with Gone in it, while its start is still pending. Kept has
  // already moved to another scene and survives, and its start comes before the one from the new
  // scene.
  host.Load("next", [&](Scene& s) { SceneObject::CreateIn(s, "N")->AddComponent<Starter>(log, "n"); });
  host.Step();
  EXPECT_EQ(log.Only({"Start"}), Lines({"k.Start", "n.Start"}));
}

TEST_F(LifecycleTest, FocusChangesReachActiveComponents) {
  host.Spawn<Recorder>("A", log, "A");
  host.Spawn<Recorder>("B", log, "B")->SetEnabled(false);
  log.Clear();
  // The notice reaches components directly, without a step. B is disabled and hears of neither
  // change.
  host.app().NotifyFocusChanged(false);
  host.app().NotifyFocusChanged(true);
  EXPECT_EQ(log.lines, Lines({"A.Blur", "A.Focus"}));
}

// Hooks by class: a registered class is called for the hooks it overrides
// (and whatever it inherits overridden); a subclass without a registration
// of its own gets every hook, since its overrides cannot be told.
class FrameCounter : public Component {
  HOST_COMPONENT(FrameCounter)

 public:
  int frames = 0;
  void OnFrame() override { ++frames; }
};
HOST_DEFINE_COMPONENT(FrameCounter, "test.FrameCounter") {}

// Overrides one hook of its own and inherits OnFrame. Its mask has to hold both, since a mask
// built from its own overrides alone would stop the frame count.
class OverlapCounter : public FrameCounter {
  HOST_COMPONENT(OverlapCounter)

 public:
  void OnOverlapStay(Volume&) override {}
};
HOST_DEFINE_COMPONENT(OverlapCounter, "test.OverlapCounter") {}

// Has no HOST_COMPONENT line, so it inherits the type of FrameCounter, whose mask names just the
// frame hook. Relying on that mask would leave OnFixedStep uncalled.
class UnregisteredStepper : public FrameCounter {
 public:
  int fixedSteps = 0;
  void OnFixedStep() override { ++fixedSteps; }
};

TEST(ComponentHooksTest, HooksFollowTheOverridesOfTheClass) {
  // Checked while compiling: the masks follow from the class alone and need no object. The empty
  // hooks of the base class do not count as overrides, so Component gives zero.
  static_assert(OverriddenHooks<FrameCounter>() == kHookFrame);
  static_assert(OverriddenHooks<OverlapCounter>() == (kHookFrame | kHookOverlapStay));
  static_assert(OverriddenHooks<Component>() == 0);

  HeadlessHost host;
  SceneObject* o = host.Create("O");
  auto* frames = o->AddComponent<FrameCounter>();
  auto* overlaps = o->AddComponent<OverlapCounter>();
  auto* stepper = o->AddComponent<UnregisteredStepper>();
  EXPECT_TRUE(frames->Overrides(kHookFrame));
  EXPECT_FALSE(frames->Overrides(kHookFixedStep));
  EXPECT_FALSE(frames->Overrides(kHookOverlapStay));
  EXPECT_TRUE(overlaps->Overrides(kHookOverlapStay));
  EXPECT_FALSE(overlaps->Overrides(kHookOverlapBegin));
  EXPECT_TRUE(stepper->Overrides(kHookFixedStep)) << "reports FrameCounter's type, whose hooks are not its own";

  // Three steps bring three frames and three fixed steps, so each counter must read exactly 3; a
  // hook delivered twice would show as well as one left out.
  host.Step(3);
  EXPECT_EQ(frames->frames, 3);
  EXPECT_EQ(overlaps->frames, 3) << "inherited override";
  EXPECT_EQ(stepper->frames, 3);
  EXPECT_EQ(stepper->fixedSteps, 3);
}

}  // namespace
}  // namespace host::test
