/*
 * Drives a running game: a frame advances the clocks, calls component hooks in a set order, draws,
 * frees what was destroyed and then switches scenes. The first entry of scenes_ is the kept-alive
 * scene and loaded scenes follow it. Dispatch walks lists that RebuildDispatchList makes again
 * whenever dispatchDirty_ is set, while components waiting for their start come through
 * pendingStarts_. Destruction and scene loads asked for by a hook are queued in destroyQueue_ and
 * pendingLoad_ and carried out after the frame's passes, so a pass can go on using its pointers.
 */
#include "host/app/Application.h"

#include <algorithm>
#include <cmath>

#include "host/app/Backend.h"
#include "host/input/Input.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Lifecycle.h"
#include "host/scene/SceneFile.h"
#include "host/services/DebugLines.h"
#include "host/services/Log.h"
#include "host/time/Scheduler.h"

namespace host {

namespace {

Application* current = nullptr;

// Hooks of this application see it as the current one while they run.
class CurrentScope {
 public:
  // Scopes nest: if a hook of one application runs a frame of another, the inner scope restores
  // the outer application when it ends.
  explicit CurrentScope(Application* app) : saved_(current) { current = app; }
  ~CurrentScope() { current = saved_; }

 private:
  Application* saved_;
};

// Room for rounding when summing frame times against fixed steps.
constexpr double kStepSlack = 1e-9;
// Bounds on work that hooks keep adding (starts that enable more components,
// destruction hooks that destroy more objects).
constexpr int kMaxRounds = 1000;

std::string SceneNameOfFile(const std::string& path) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // kept.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  // The longer ending is tried first: "levels/Beach.scene.json" becomes "Beach", while trying
  // ".json" first would leave "Beach.scene".
  for (std::string_view ext : {".scene.json", ".json"}) {
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      name.resize(name.size() - ext.size());
      break;
    }
  }
  return name;
}

// Without a backend of the program's own: input state only, no drawing. The
// headless host and the window bring the full backends.
class InputOnlyBackend final : public Backend {
 public:
  // Input gets unscaled time, so it keeps running while timeScale is 0.
  void BeginFrame(Application& app) override { Input::Update(app.time().unscaledDeltaTime); }
  void Render(Application&) override {}
  bool HasGui() const override { return false; }
  void BeginGui(Application&) override {}
  void EndGui(Application&) override {}
  void EndFrame(Application&) override { Input::EndFrame(); }
};

}  // namespace

Application::Application(ApplicationOptions options) : options_(std::move(options)) {
  // Remembered so that the destructor can hand the current role back to the application that had
  // it before.
  previous_ = current;
  current = this;
  // A clock or backend from the options is used through a plain pointer and stays the caller's, so
  // it must live as long as this application. The defaults are owned here.
  if (options_.clock) {
    clock_ = options_.clock;
  } else {
    ownClock_ = std::make_unique<SystemClock>();
    clock_ = ownClock_.get();
  }
  if (options_.backend) {
    backend_ = options_.backend;
  } else {
    ownBackend_ = std::make_unique<InputOnlyBackend>();
    backend_ = ownBackend_.get();
  }

  std::vector<std::string> errors;
  if (!ProjectSettings::Load(options_.assetsDir + "/project.json", project_, errors)) {
    for (const auto& e : errors) Log::Error(e);
    Log::Warning("Using the built-in project settings");
  }
  time_.fixedDeltaTime = project_.fixedDeltaTime;
  time_.maximumDeltaTime = project_.maximumDeltaTime;
  time_.timeScale = project_.timeScale;
  // The first frame's time is measured from here, not from the clock's zero.
  startClock_ = lastFrameClock_ = clock_->Now();

  // Must be the first scene added: UnloadScenes skips index 0 to spare it, and SetActiveScene
  // refuses it by comparing with scenes_[0]. It does not pass through ActivateScene, so app_ and
  // live_ are set by hand. Build index -1 marks a scene outside the build list.
  auto kept = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  kept->app_ = this;
  kept->live_ = true;
  scenes_.push_back(std::move(kept));
}

Application::~Application() {
  {
    // Teardown hooks run in here and may ask for Current().
    CurrentScope scope(this);
    UnloadScenes(true);
    // The scheduler is shared by all applications, so a nested one leaves it alone for the
    // application around it.
    if (!previous_) Scheduler::Instance().Reset();
  }
  if (current == this) current = previous_;
}

// Needs a current application; ask HasCurrent() first where there may be none.
Application& Application::Current() { return *current; }
bool Application::HasCurrent() { return current != nullptr; }

// --- Frame loop ---

void Application::RunFrame() {
  if (inFrame_) {
    Log::Error("RunFrame: a frame is already running");
    return;
  }
  CurrentScope scope(this);
  inFrame_ = true;

  ++time_.frameCount;
  double now = clock_->Now();
  // A clock that steps back gives a frame of zero length instead of a negative one.
  double real = std::max(0.0, now - lastFrameClock_);
  lastFrameClock_ = now;
  time_.unscaledDeltaTime = float(real);
  time_.unscaledTime += real;
  // The cap applies to game time: it bounds how many fixed steps one frame runs.
  double scaled = std::min(real * double(time_.timeScale), double(time_.maximumDeltaTime));
  // With a real time of 0.5 s, timeScale 1 and a maximum of 0.1, game time moves on by 0.1 s but
  // unscaledTime by 0.5 s. The totals add the double values, so the rounding of the float deltas
  // does not build up in them.
  time_.deltaTime = float(scaled);
  time_.time += scaled;

  Scheduler::Instance().BeginFrame();
  if (onFrameStart) onFrameStart(*this);
  backend_->BeginFrame(*this);
  // Fixed steps come first, so frame hooks see physics already advanced to this frame's time.
  // Starts are run again after them because a short frame may have no fixed step at all, and a
  // step may have enabled new components.
  RunFixedSteps();
  RunPendingStarts();
  Dispatch(Hook::Frame);
  Scheduler::Instance().FramePass();
  Dispatch(Hook::AfterFrame);
  backend_->Render(*this);
  if (backend_->HasGui()) {
    backend_->BeginGui(*this);
    Dispatch(Hook::Gui);
    backend_->EndGui(*this);
  }
  // Lines of this frame have been drawn; age them (paused game time keeps them).
  DebugLines::EndFrame(time_.unscaledDeltaTime);
  Scheduler::Instance().EndOfFramePass();
  // Both this and the scene switch happen while inFrame_ is still true, so a load requested by
  // their hooks stays in pendingLoad_ until the end of the next frame instead of switching scenes
  // recursively.
  ProcessDestruction();
  if (pendingLoad_) SwitchScenesNow();

  inFrame_ = false;
  backend_->EndFrame(*this);
  if (backend_->ShouldQuit()) quitRequested_ = true;
}

void Application::Run(int frames) {
  // A negative count runs until quitting is requested; the request is checked between frames, so a
  // frame once begun is completed.
  for (int n = 0; !quitRequested_ && (frames < 0 || n < frames); ++n) RunFrame();
}

void Application::RunFixedSteps() {
  // Catches up in whole steps and leaves the rest for later: at a step of 0.02 with fixedTime 0
  // and time 0.05, it runs the steps ending at 0.02 and 0.04 and carries 0.01 over. The slack
  // keeps a step that is due from slipping a frame through rounding. fixedDeltaTime must be above
  // zero for the loop to end.
  while (time_.fixedTime + double(time_.fixedDeltaTime) <= time_.time + kStepSlack) {
    time_.fixedTime += double(time_.fixedDeltaTime);
    time_.inFixedStep = true;
    // Inside the loop, so that a component enabled during one step has started before the next.
    RunPendingStarts();
    Dispatch(Hook::FixedStep);
    Scheduler::Instance().FixedStepPass();
    // Index loop: a hook may add a scene.
    for (std::size_t i = 0; i < scenes_.size(); ++i)
      if (scenes_[i]->live_ && scenes_[i]->physics_) scenes_[i]->physics_->FixedStep(time_.fixedDeltaTime);
    time_.inFixedStep = false;
  }
}

void Application::RunPendingStarts() {
  for (int round = 0; startsPending_ && round < kMaxRounds; ++round) {
    // Cleared before the pass, so that a component enabled by an OnStart sets it again and gets
    // another round.
    startsPending_ = false;
    Dispatch(Hook::Start);
  }
}

std::size_t Application::ListOf(Hook hook) {
  switch (hook) {
    case Hook::FixedStep: return 0;
    case Hook::Frame: return 1;
    case Hook::AfterFrame: return 2;
    case Hook::Gui: return 3;
    case Hook::Focus:
    case Hook::Start: break;
  }
  // Focus has the last list. Start maps here too, but Dispatch takes its components from the
  // pending starts instead.
  return 4;
}

std::uint16_t Application::HookBitOf(Hook hook) {
  switch (hook) {
    case Hook::FixedStep: return kHookFixedStep;
    case Hook::Frame: return kHookFrame;
    case Hook::AfterFrame: return kHookAfterFrame;
    case Hook::Gui: return kHookGui;
    case Hook::Focus: return kHookFocus;
    case Hook::Start: break;  // every component, overridden or not
  }
  return kAllHooks;
}

void Application::Dispatch(Hook hook, bool flag) {
  if (dispatchDirty_) RebuildDispatchList();
  // Hooks may enable, add or destroy components: walk a copy. Nothing is
  // freed before the end of the frame, so the pointers stay valid.
  std::vector<Component*> nested;
  // The outermost pass reuses snapshot_ to save an allocation. A pass begun from inside a hook
  // needs a list of its own, since the outer one is still walking snapshot_.
  std::vector<Component*>& list = dispatchDepth_ == 0 ? snapshot_ : nested;
  list.clear();
  // The per-frame hooks go only to the classes that override them; every
  // component hears of its start.
  if (hook == Hook::Start) {
    TakePendingStarts(list);
  } else {
    const std::vector<Component*>& listening = listeners_[ListOf(hook)];
    list.assign(listening.begin(), listening.end());
  }
  Lifecycle::HookScope hooks;
  ++dispatchDepth_;
  for (Component* c : list) {
    // Checked at the moment of the call, because an earlier hook in this same pass may have
    // disabled or destroyed the component after the list was copied.
    if (!c->enabledCalled_ || c->destroying_) continue;
    // Per-frame hooks wait for OnStart, which runs before the next fixed step or frame.
    if (!c->started_ && hook != Hook::Start && hook != Hook::Focus) continue;
    switch (hook) {
      case Hook::Start:
        if (!c->started_) {
          // Set before the call, so that a start pass nested inside OnStart does not start the
          // component a second time.
          c->started_ = true;
          c->OnStart();
        }
        break;
      case Hook::FixedStep: c->OnFixedStep(); break;
      case Hook::Frame: c->OnFrame(); break;
      case Hook::AfterFrame: c->OnAfterFrame(); break;
      case Hook::Gui: c->OnGui(); break;
      case Hook::Focus: c->OnFocusChanged(flag); break;
    }
  }
  --dispatchDepth_;
}

void Application::TakePendingStarts(std::vector<Component*>& out) {
  out.clear();
  // Many at once (a scene coming in): the rebuilt list gives their order.
  constexpr std::size_t kPlacedOneByOne = 256;
  if (pendingStarts_.size() > kPlacedOneByOne) {
    // The queue can be dropped because the rebuilt list holds every enabled component of the live
    // scenes, and started_ picks out those still waiting.
    pendingStarts_.clear();
    RebuildDispatchList();
    for (const Entry& e : dispatch_)
      if (!e.component->started_) out.push_back(e.component);
    return;
  }
  // A few (pooled objects added in a pass): each one's place in that order,
  // as execution order, scene, then the path of sibling indices down to its
  // object (0 before a component index, 1 before a child's, since an
  // object's components come before its children's). Siblings are searched
  // from the end, where new objects are; objects of one parent share the
  // parent's part.
  startKeys_.clear();
  // All keys lie end to end in this one array, and startKeys_ keeps each key's offset and length,
  // which avoids a vector per component.
  startKeyInts_.clear();
  const SceneObject* lastParent = nullptr;
  std::size_t parentFirst = 0, parentCount = 0;
  auto indexFromEnd = [](const auto& list, const auto* item) {
    for (std::size_t i = list.size(); i-- > 0;)
      if (list[i] == item) return int(i);
    return -1;
  };
  for (Component* c : pendingStarts_) {
    if (!c->enabledCalled_ || c->destroying_ || c->started_) continue;
    const SceneObject* o = c->owner_;
    const Scene* scene = o->scene_;
    int sceneIndex = -1;
    for (std::size_t i = 0; i < scenes_.size(); ++i)
      if (scenes_[i].get() == scene) sceneIndex = int(i);
    // Components of a scene that is not live are passed over, as in RebuildDispatchList.
    if (sceneIndex < 0 || !scene->live_) continue;
    const std::size_t first = startKeyInts_.size();
    // Example: execution order 0, scene 1, root 5, its child 3, component 1 gives 0,1,5,1,3,0,1.
    // The first component of root 5 itself gives 0,1,5,0,0, which differs at the fourth number and
    // so sorts before its child's.
    startKeyInts_.push_back(c->Type().executionOrder);
    const Transform* parent = o->transform_.parent_;
    if (parent && &parent->owner_ == lastParent) {
      for (std::size_t k = 0; k < parentCount; ++k) {
        const int v = startKeyInts_[parentFirst + k];
        startKeyInts_.push_back(v);
      }
    } else {
      chain_.clear();
      // Collected upwards, so chain_ starts with the parent and ends with the root; the loop below
      // reads it backwards to write the path from the root down.
      for (const Transform* t = parent; t; t = t->parent_) chain_.push_back(&t->owner_);
      startKeyInts_.push_back(sceneIndex);
      if (!chain_.empty()) {
        startKeyInts_.push_back(indexFromEnd(scene->roots_, chain_.back()));
        for (std::size_t i = chain_.size() - 1; i-- > 0;) {
          startKeyInts_.push_back(1);
          startKeyInts_.push_back(indexFromEnd(chain_[i + 1]->transform_.children_, &chain_[i]->transform_));
        }
        lastParent = &parent->owner_;
        // Skips the execution order, which belongs to the single component; the shared part runs
        // from the scene index to the parent's own place.
        parentFirst = first + 1;
        parentCount = startKeyInts_.size() - parentFirst;
      }
    }
    if (parent) {
      startKeyInts_.push_back(1);
      startKeyInts_.push_back(indexFromEnd(parent->children_, &o->transform_));
    } else {
      startKeyInts_.push_back(indexFromEnd(scene->roots_, o));
    }
    startKeyInts_.push_back(0);
    int component = 0;
    while (o->components_[std::size_t(component)].get() != c) ++component;
    startKeyInts_.push_back(component);
    startKeys_.push_back({first, startKeyInts_.size() - first, c});
  }
  pendingStarts_.clear();
  const int* ints = startKeyInts_.data();
  std::sort(startKeys_.begin(), startKeys_.end(), [ints](const StartKey& a, const StartKey& b) {
    return std::lexicographical_compare(ints + a.first, ints + a.first + a.count, ints + b.first,
                                        ints + b.first + b.count);
  });
  // Entries for the same component have equal keys and end up side by side, so comparing with the
  // last one taken is enough to drop repeats.
  for (const StartKey& k : startKeys_)
    if (out.empty() || out.back() != k.component) out.push_back(k.component);  // enabled twice since
}

void Application::RebuildDispatchList() {
  scratch_.clear();
  for (auto& s : scenes_)
    if (s->live_)
      for (SceneObject* root : s->roots_) Lifecycle::CollectComponents(*root, scratch_);
  // Runs of equal execution order as collected; a stable sort of the runs
  // (a scene has few orders, so few runs) then places whole runs.
  dispatch_.clear();
  runs_.clear();
  for (Component* c : scratch_)
    if (c->enabledCalled_) {
      int order = c->Type().executionOrder;
      // Components with orders 0, 0, -5, 0 give the runs (0, two), (-5, one), (0, one). Sorted
      // stably, the third component comes first and the others keep their hierarchy order.
      if (runs_.empty() || runs_.back().order != order) runs_.push_back({order, dispatch_.size(), 0});
      ++runs_.back().count;
      dispatch_.push_back({order, c->hooks_, c});
    }
  auto byOrder = [](const OrderRun& a, const OrderRun& b) { return a.order < b.order; };
  if (!std::is_sorted(runs_.begin(), runs_.end(), byOrder)) {
    std::stable_sort(runs_.begin(), runs_.end(), byOrder);
    placed_.clear();
    for (const OrderRun& r : runs_)
      placed_.insert(placed_.end(), dispatch_.begin() + std::ptrdiff_t(r.first),
                     dispatch_.begin() + std::ptrdiff_t(r.first + r.count));
    dispatch_.swap(placed_);
    placed_ = {};  // rebuilds are rare: the second list is not kept between them
  }
  // Each per-step hook's own list, so that a pass does not look at the many
  // components that do not listen to it.
  for (std::vector<Component*>& l : listeners_) l.clear();
  // Filled from the sorted list, so each hook's list keeps the execution order without a sort of
  // its own.
  for (const Entry& e : dispatch_)
    for (Hook h : {Hook::FixedStep, Hook::Frame, Hook::AfterFrame, Hook::Gui, Hook::Focus})
      if (e.hooks & HookBitOf(h)) listeners_[ListOf(h)].push_back(e.component);
  dispatchDirty_ = false;
}

void Application::NotifyFocusChanged(bool focused) {
  // Focus can change between frames, when RunFrame's scope is not in place.
  CurrentScope scope(this);
  Dispatch(Hook::Focus, focused);
}

// While this is true, LoadScene just records its request, since switching would free objects whose
// hooks are still on the stack.
bool Application::busy() const { return inFrame_ || activating_ > 0 || Lifecycle::InHook(); }

// --- Destruction ---

void Application::RequestDestroy(Object* target, float delay) {
  // Objects already being destroyed are ignored, so repeated requests queue a target once.
  if (!target || target->destroying_) return;
  // The due time is in game time, so a paused game holds the countdown. A delay that is zero,
  // negative, infinite or NaN goes straight to the queue.
  if (delay > 0.0f && std::isfinite(delay)) {
    delayedDestroys_.push_back({Ref<Object>(target), time_.time + double(delay)});
    return;
  }
  if (auto* o = dynamic_cast<SceneObject*>(target)) {
    Lifecycle::MarkDestroying(*o);
    o->queued_ = true;
  } else if (dynamic_cast<Component*>(target)) {
    target->destroying_ = true;
  } else {
    Log::Warning("Destroy: only scene objects and components can be destroyed");
    return;
  }
  destroyQueue_.push_back(target);
}

void Application::ProcessDestruction() {
  for (std::size_t i = 0; i < delayedDestroys_.size();) {
    Object* target = delayedDestroys_[i].target.get();
    bool due = delayedDestroys_[i].due <= time_.time;
    if (!target || due) {
      // The last entry takes the place of the removed one, so i stays put to look at it next.
      // Entries whose target has already gone are dropped as well.
      delayedDestroys_[i] = std::move(delayedDestroys_.back());
      delayedDestroys_.pop_back();
      if (target) RequestDestroy(target, 0.0f);
    } else {
      ++i;
    }
  }
  if (destroyQueue_.empty()) return;

  // Hooks called at the end of a round, after the freeing, can queue more destruction; that is
  // what the next round is for.
  for (int round = 0; !destroyQueue_.empty() && round < kMaxRounds; ++round) {
    // Teardown hooks may destroy more, or add objects and components under a
    // dying object: repeat until the doomed set is quiet.
    std::vector<Object*> doomed;
    // Counts the entries already torn down, so a further pass handles just those newly queued. The
    // loop after it goes back to earlier objects that gained something new in the meantime.
    std::size_t hooked = 0;
    for (int pass = 0; pass < kMaxRounds; ++pass) {
      doomed.insert(doomed.end(), destroyQueue_.begin(), destroyQueue_.end());
      destroyQueue_.clear();
      for (; hooked < doomed.size(); ++hooked) {
        if (auto* o = dynamic_cast<SceneObject*>(doomed[hooked])) {
          Lifecycle::TearDown(*o);
        } else {
          Lifecycle::TearDown(*static_cast<Component*>(doomed[hooked]));
        }
      }
      bool again = false;
      for (Object* d : doomed)
        if (auto* o = dynamic_cast<SceneObject*>(d); o && Lifecycle::NeedsTearDown(*o)) {
          Lifecycle::TearDown(*o);
          again = true;
        }
      if (!again && destroyQueue_.empty()) break;
    }

    // Mark everything that goes, then unlink and free.
    std::vector<SceneObject*> tree;
    // The whole set is marked before anything is unlinked, so the loop below can tell, whatever
    // the order in doomed, that an entry goes with its owner or parent.
    for (Object* d : doomed)
      if (auto* o = dynamic_cast<SceneObject*>(d)) {
        tree.clear();
        Lifecycle::CollectTree(*o, tree);
        for (SceneObject* t : tree) t->dead_ = true;
      }
    // Nothing that goes stays waiting for its start.
    std::erase_if(pendingStarts_, [](const Component* c) { return c->destroying_ || c->owner_->dead_; });
    // Parents and scenes that lose members are compacted once each, so
    // destroying many siblings stays linear.
    std::vector<SceneObject*> parents;
    std::vector<Scene*> scenes;
    for (Object* d : doomed) {
      if (auto* c = dynamic_cast<Component*>(d)) {
        SceneObject* owner = c->owner_;
        if (owner->dead_) continue;  // goes with its object
        // The scheduler and the held_ list must let go of the component before the erase below
        // frees it.
        Scheduler::Instance().OwnerDestroyed(*c);
        if (c->held_) std::erase(owner->scene_->held_, c);
        std::erase_if(owner->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        ++SceneObject::componentsStamp_;
        continue;
      }
      auto* o = static_cast<SceneObject*>(d);
      Transform* parent = o->transform_.parent_;
      if (parent && parent->owner_.dead_) continue;  // goes with its parent
      tree.clear();
      Lifecycle::CollectTree(*o, tree);
      for (SceneObject* t : tree)
        for (auto& c : t->components_) {
          Scheduler::Instance().OwnerDestroyed(*c);
          if (c->held_) std::erase(t->scene_->held_, c.get());
        }
      // Objects are just noted here and freed after the loop, since later entries of doomed still
      // read their owner's or parent's dead_ flag.
      if (parent) parents.push_back(&parent->owner_);
      scenes.push_back(o->scene_);
    }
    auto unique = [](auto& list) {
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
    };
    unique(parents);
    unique(scenes);
    // Child and root lists are compacted before objects_ frees anything, because their predicates
    // read dead_ through the very pointers being removed.
    for (SceneObject* p : parents)
      std::erase_if(p->transform_.children_, [](const Transform* t) { return t->owner_.dead_; });
    for (Scene* s : scenes) {
      std::erase_if(s->roots_, [](const SceneObject* o) { return o->dead_; });
      std::erase_if(s->objects_, [](const std::unique_ptr<SceneObject>& o) { return o->dead_; });
      Lifecycle::Changed(*s);
    }
    // The dispatch lists still hold pointers to freed components and must be rebuilt before the
    // next pass reads them.
    dispatchDirty_ = true;
    for (SceneObject* p : parents)
      if (!p->destroying_) Lifecycle::NotifyChildrenChanged(*p);
  }
}

// --- Scenes ---

void Application::KeepAlive(SceneObject& o) {
  if (o.destroying_) return;
  if (o.transform_.parent_) {
    Log::Warning("DontDestroyOnLoad only works for root objects; \"" + o.name + "\" has a parent");
    return;
  }
  Scene& kept = keptAliveScene();
  Scene* from = o.scene_;
  if (from == &kept) return;
  // Taken out of the old root list by hand; MoveToScene is followed by the matching entry in the
  // new one.
  std::erase(from->roots_, &o);
  Lifecycle::MoveToScene(o, kept);
  kept.roots_.push_back(&o);
  // ActivateScene collects from the roots of the scene it brings in and would miss this object now
  // that it has left.
  if (!from->live_) {
    // From a scene still being built: its components start here.
    std::vector<Component*> list;
    Lifecycle::CollectComponents(o, list);
    Lifecycle::CreateInLoadOrder(list);
  }
}

bool Application::LoadScene(std::string_view name) {
  int index = project_.SceneBuildIndex(name);
  // A scene registered with AddSceneBuilder need not be in the build list; it then loads with
  // index -1.
  if (index < 0 && builders_.find(name) == builders_.end()) {
    Log::Error("LoadScene: no scene named \"" + std::string(name) + "\" in the build list of " +
               options_.assetsDir + "/project.json");
    return false;
  }
  // Replaces a request still waiting, so the last load asked for in a frame wins.
  pendingLoad_ = std::make_unique<PendingLoad>(PendingLoad{std::string(name), index, nullptr});
  // While busy, true means that the request was accepted; building the scene can still fail later,
  // which is then logged.
  return busy() ? true : SwitchScenesNow();
}

bool Application::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= int(project_.scenes().size())) {
    Log::Error("LoadScene: build index " + std::to_string(buildIndex) + " is outside the build list (" +
               std::to_string(project_.scenes().size()) + " scenes)");
    return false;
  }
  return LoadScene(project_.scenes()[buildIndex]);
}

Scene* Application::LoadSceneFile(const std::string& path, std::string* error) {
  std::string why;
  // The file is read at once, even from inside a hook, so a bad file is reported to the caller;
  // just the switch may wait.
  std::unique_ptr<Scene> scene = ReadSceneFile(path, SceneNameOfFile(path), -1, why);
  if (!scene) {
    Log::Error("LoadSceneFile: " + why);
    if (error) *error = why;
    return nullptr;
  }
  scene->path = path;
  return LoadScene(std::move(scene));
}

Scene* Application::LoadScene(std::unique_ptr<Scene> dormant) {
  if (!dormant) {
    Log::Error("LoadScene: no scene given");
    return nullptr;
  }
  // Taken before ownership moves into the pending load. The pointer lasts as long as the request
  // does: another load made before the switch replaces it and frees this scene.
  Scene* result = dormant.get();
  std::string name = result->name();
  pendingLoad_ = std::make_unique<PendingLoad>(PendingLoad{std::move(name), result->buildIndex(), std::move(dormant)});
  if (!busy()) SwitchScenesNow();
  return result;
}

void Application::AddSceneBuilder(std::string name, std::function<void(Scene&)> build) {
  builders_[std::move(name)] = std::move(build);
}

std::unique_ptr<Scene> Application::BuildScene(const std::string& name, int buildIndex, std::string& error) {
  // A registered builder takes precedence over a scene file of the same name.
  if (auto it = builders_.find(name); it != builders_.end()) {
    auto scene = std::make_unique<Scene>(name, buildIndex);
    it->second(*scene);
    return scene;
  }
  std::string path = options_.assetsDir + "/" + ProjectSettings::SceneFile(name);
  auto scene = ReadSceneFile(path, name, buildIndex, error);
  if (scene) scene->path = path;
  return scene;
}

bool Application::SwitchScenesNow() {
  CurrentScope scope(this);
  // Emptied first, so that hooks running during the switch can leave a new request here.
  std::unique_ptr<PendingLoad> load = std::move(pendingLoad_);
  if (!load) return false;
  std::unique_ptr<Scene> scene = std::move(load->scene);
  if (!scene) {
    std::string error;
    // Built before the old scenes are unloaded, so a failure leaves the game running in the scenes
    // it has.
    scene = BuildScene(load->name, load->buildIndex, error);
    if (!scene) {
      Log::Error("Cannot load scene \"" + load->name + "\": " + error);
      return false;
    }
  }
  UnloadScenes(false);
  ActivateScene(std::move(scene));
  return true;
}

void Application::UnloadScenes(bool includingKeptAlive) {
  std::size_t first = includingKeptAlive ? 0 : 1;
  if (scenes_.size() <= first) return;
  ++activating_;  // hooks that load scenes wait until this is over
  for (std::size_t i = first; i < scenes_.size(); ++i) scenes_[i]->unloading_ = true;
  // OnDisable then OnDestroy for every object; hooks may add more, so repeat
  // until nothing created is left.
  for (int round = 0; round < kMaxRounds; ++round) {
    bool any = false;
    for (std::size_t i = first; i < scenes_.size(); ++i) {
      // A copy, because teardown hooks may add or remove roots during the walk.
      std::vector<SceneObject*> roots = scenes_[i]->roots_;
      for (SceneObject* root : roots)
        if (Lifecycle::NeedsTearDown(*root)) {
          Lifecycle::TearDown(*root);
          any = true;
        }
    }
    if (!any) break;
  }
  ProcessDestruction();
  for (std::size_t i = first; i < scenes_.size(); ++i) {
    Scene& s = *scenes_[i];
    // Covers the objects that go with their scene rather than through the destroy queue; it has to
    // happen while the components still exist.
    for (auto& o : s.objects_)
      for (auto& c : o->components_) Scheduler::Instance().OwnerDestroyed(*c);
    s.live_ = false;
  }
  std::erase_if(pendingStarts_, [](const Component* c) { return c->destroying_ || c->owner_->scene_->unloading_; });
  // The scenes leave scenes_, and active_ is cleared, before gone.clear() frees them, so that code
  // run by their destruction does not find them listed.
  std::vector<std::unique_ptr<Scene>> gone;
  for (std::size_t i = first; i < scenes_.size(); ++i) gone.push_back(std::move(scenes_[i]));
  scenes_.resize(first);
  active_ = nullptr;
  dispatchDirty_ = true;
  gone.clear();
  --activating_;
}

Scene& Application::CreateScene(std::string name) {
  auto scene = std::make_unique<Scene>(std::move(name), -1);
  scene->app_ = this;
  scene->live_ = true;
  // The new scene becomes active beside the loaded ones, without unloading them. Growing scenes_
  // moves its pointers and not the scenes, so the returned reference holds.
  active_ = scene.get();
  scenes_.push_back(std::move(scene));
  return *active_;
}

Scene& Application::ActivateScene(std::unique_ptr<Scene> dormant) {
  if (!dormant) {
    Log::Error("ActivateScene: no scene given");
    return activeScene();
  }
  CurrentScope scope(this);
  Scene& s = *dormant;
  s.app_ = this;
  s.live_ = true;
  active_ = &s;
  // Listed, live and active before its hooks run, so that they already find it through
  // activeScene().
  scenes_.push_back(std::move(dormant));
  dispatchDirty_ = true;

  ++activating_;
  std::vector<Component*> list;
  for (SceneObject* root : std::vector<SceneObject*>(s.roots_)) Lifecycle::CollectComponents(*root, list);
  Lifecycle::CreateInLoadOrder(list);
  --activating_;
  // Outside a frame no later point would pick up a load requested by those hooks until the next
  // frame, so it is carried out here.
  if (pendingLoad_ && !busy()) SwitchScenesNow();
  return s;
}

Scene& Application::activeScene() {
  // After an unload there may be no active scene; an empty one is made on demand so that callers
  // get a valid reference.
  if (!active_) return CreateScene("Untitled");
  return *active_;
}

void Application::SetActiveScene(Scene& scene) {
  if (&scene == scenes_[0].get()) {
    Log::Error("SetActiveScene: the kept-alive scene cannot be the active scene");
    return;
  }
  // Looked up by address, so a scene not yet activated is refused even if a loaded one has the
  // same name.
  for (auto& s : scenes_)
    if (s.get() == &scene) {
      active_ = &scene;
      return;
    }
  Log::Error("SetActiveScene: scene \"" + scene.name() + "\" is not loaded");
}

}  // namespace host
