#pragma once
// The physics world: one per scene, reachable as SVEngine::Instance(). It keeps
// the registries of bodies, colliders, joints and scale resets, the pools of
// pair records and contact joints, and the collider-pair table, and its
// fixed-step hook drives the whole engine: pending set-up, pose capture,
// islands and solver, contact reset, integration, pool trim, tick counter.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/CollisionTable.h"
#include "engine/core/QuickStep.h"
#include "engine/core/Singleton.h"
#include "host/math/Quat.h"
#include "host/math/Vec3.h"
#include "host/scene/Ref.h"

namespace host {
class SceneObject;
}

namespace SV {

class SVCollider;
class SVCollision;
class SVContact;
class SVJoint;
class SVResetScale;
class SVRigidbody;
class SVSurfaceParameters;
class ThreadPool;
namespace testing {
struct WorldAccess;
}

// Work lists of the island search.
struct ProcessIslandsStruct {
  std::vector<SVRigidbody*> body;   // bodies of the island being built, in discovery order
  std::vector<SVJoint*> joint;      // its joints and contacts, in discovery order
  std::vector<SVRigidbody*> stack;  // found but not yet expanded
  // Small islands found but not yet solved, solved together (one solve of
  // consecutive islands in island order): their bodies and joints with rows
  // island after island, the joints' rows counted from the group's first row,
  // and where each island's rows end.
  std::vector<SVRigidbody*> groupBody;
  std::vector<SVJoint*> groupJoint;
  std::vector<Info1> groupInfo;
  std::vector<int> groupRowEnd;
  int groupRows = 0;
};

// One island of a pass whose islands are solved at once, as ranges of the
// lists in ParallelIslandsStruct.
struct IslandRange {
  int body0 = 0, bodies = 0;      // in body
  int joint0 = 0, joints = 0;     // in joint and jinfo: the joints with rows
  int rows = 0;
  int draw0 = 0, draws = 0;       // in draws
  int feedback0 = 0;              // in feedback
};

// The islands of a pass found before any is solved, so that they can be
// solved at once. Everything here only grows.
struct ParallelIslandsStruct {
  std::vector<IslandRange> islands;  // in island order
  std::vector<SVRigidbody*> body;    // island after island, each in discovery order
  std::vector<SVJoint*> found;       // the joints the search reached, before their rows were counted
  std::vector<SVJoint*> joint;       // the joints with rows, island after island
  std::vector<Info1> jinfo;          // entry k belongs to joint[k]; ofs within its island
  std::vector<int> draws;            // the row shuffles' draws, taken in island order
  std::vector<JointFeedback> feedback;  // written by the solves, copied to the joints after
  // The share-out: list l solves islands order[listStart[l] .. listStart[l + 1]).
  std::vector<int> order;
  std::vector<int> listStart;
  std::vector<std::unique_ptr<QuickStepperStruct2>> work;  // per list but the first (the world's own)
  // Scratch of the share-out.
  std::vector<std::pair<std::int64_t, int>> loads;
  std::vector<int> listOf, grouped, fill;
};

class SVEngine : public Singleton<SVEngine> {
  HOST_COMPONENT(SVEngine)

 public:
  static constexpr int INITIALCOLLISIONTABLESIZE = 100;
  static constexpr float POOL_TRIM_INTERVAL = 3.0f;  // seconds of host real time
  // Bounds of the settings, refused beyond on load and in SetNumIterations.
  static constexpr int MAX_ITERATIONS = 1000;
  static constexpr float MAX_GRAVITY = 1e4f;
  static constexpr int AUTO_CONTACTS_PER_BODY = 64;
  static constexpr int AUTO_CONTACTS_MINIMUM = 4096;
  static constexpr float DEFAULT_MAX_DEPENETRATION_SPEED = 1e30f;
  static constexpr int MAX_THREAD_COUNT = 256;
  // Rows times sweeps (about 10 ns each) that make it worth waking another
  // thread for a pass's islands; below it they are solved in turn.
  static constexpr int MIN_WORK_PER_THREAD = 20000;
  // Islands solved in turn with fewer rows than this are gathered and solved
  // together, up to GROUP_ROWS rows in a solve.
  static constexpr int GROUP_ISLAND_ROWS = 1024;
  static constexpr int GROUP_ROWS = 4096;

  // Settings
  int LAYER_STATIC = 8;    // colliders without a body, disabled bodies
  int LAYER_DYNAMIC = 9;   // awake bodies and their colliders
  int numIterations = 64;  // copied into the solver on creation; see SetNumIterations
  bool collisionBetweenConnectedBodies = false;
  bool handleAutoDisablingOfBodies = true;
  bool drawPhysics = false;
  Vec3 Gravity{0.0f, -9.81f, 0.0f};
  // Bounds of overlapping scenes. The most contacts one pass may have: 0 lets
  // the world choose AUTO_CONTACTS_PER_BODY per body (at least
  // AUTO_CONTACTS_MINIMUM), far above what resting bodies need; a warning
  // says once when a pass reaches it.
  int maxContactsPerPass = 0;
  // Most speed at which contacts push overlapping bodies apart, world units per second.
  float maxDepenetrationSpeed = DEFAULT_MAX_DEPENETRATION_SPEED;
  // Threads that solve independent islands at once: 0 uses one per core of
  // the machine, 1 solves every island on the pass's own thread. The results
  // are the same bit for bit with any count.
  int threadCount = 0;

  SVEngine();
  ~SVEngine() override;

  int NumIterations() const { return numIterations; }
  // The threads the next pass solves islands with (threadCount, or the machine's cores).
  int ThreadCount() const;
  // The most contacts of one pass (maxContactsPerPass, or the automatic bound).
  int ContactLimit() const;
  void SetNumIterations(int n);

  // ---- Read-only view for tools, tests and the benchmark ----------------
  int PassCount() const { return EngineTime; }  // completed fixed-step passes
  int IslandCount() const { return islandCount; }  // islands solved in the last pass
  // Threads the last pass's islands were shared out to (1: solved in turn).
  int IslandThreads() const { return islandThreads; }
  std::span<SVRigidbody* const> Bodies() const { return rigidbodies; }  // sorted by CompareTo
  std::span<SVCollider* const> Colliders() const { return colliders; }
  std::span<SVJoint* const> Joints() const { return joints; }  // attached joints, not contacts
  // The contacts and pair records made since the last pass (all of the last
  // pass's contacts until the next one begins).
  int ContactCount() const { return currentContact; }
  std::span<SVContact* const> Contacts() const { return {contactsPool.data(), std::size_t(currentContact)}; }
  std::span<SVCollision* const> Collisions() const { return collisions; }
  const QuickStepParameters& SolverParameters() const { return qs; }
  // The surface new contacts start with; null once it was destroyed.
  SVSurfaceParameters* DefaultSurface() const { return defaultSurfaceParameters.get(); }
  void SetDefaultSurface(SVSurfaceParameters* surface);

  // Registration, from the components' enable and disable hooks.
  void RegisterRigidbody(SVRigidbody* rigidbody);
  void UnregisterRigidbody(SVRigidbody* rigidbody);
  void RegisterCollider(SVCollider* collider);
  void UnregisterCollider(SVCollider* collider);
  void RegisterJoint(SVJoint* joint);
  void UnregisterJoint(SVJoint* joint);
  void RegisterResetScale(SVResetScale* resetScale);
  void UnregisterResetScale(SVResetScale* resetScale);
  void HierarchyHasChanged() { needToSortRigidbodies = true; }

  // A collider reports an overlap with another collider: exact test, contact
  // joints and collision events, once per pair and tick.
  void RegisterCollision(SVCollider* col0, SVCollider* col1);
  SVCollision* getNextCollision();
  SVContact* getNextContact();
  // The look rotation last made for a contact object, and the normal it was
  // made for: a pair's points mostly share one normal, and so do consecutive
  // pairs on one static face (the boxes on a ground plane); the same bits give
  // the same rotation.
  struct ContactLook {
    Vec3 normal;
    host::Quat rotation;
    bool valid = false;
  };
  ContactLook& LastContactLook() { return contactLook; }
  // Contacts of this pass went to a body outside the registry: the next
  // release also empties the lists of every contact's bodies.
  void ContactsGivenOutsideRegistry() { contactsOutsideRegistry = true; }

  // Pending one-time set-up: scale resets, colliders, body masses, joints.
  void ResetTransformsAndInitColliders();
  // Islands and auto-disable, one solve per island.
  void ProcessIslands(const StepContext& step);
  void InternalHandleAutoDisabling(const StepContext& step);
  // Solves one island: body is its bodies, jointOri its joints and contacts.
  void QuickStepper(std::span<SVRigidbody* const> body, std::span<SVJoint* const> jointOri, const StepContext& step);
  // The context of a pass: the host's fixed step length, qs, the shared generator.
  StepContext MakeStepContext() const;
  // The whole fixed-step pass.
  void Step();
  // Draws the contact points of this pass's pair records.
  void DrawContactGeoms() const;

  int CollisionTableSize() const { return collisionTableSize; }
  int CollisionStamp(int id0, int id1) const { return collisionTable.Get(id0, id1); }
  // The pair was handled in the current tick (RegisterCollision would skip it).
  bool PairHandled(int id0, int id1) const { return collisionTable.Get(id0, id1) == EngineTime + 2; }
  host::SceneObject* ContactsObject() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnFixedStep() override;
  void OnAfterFrame() override;
  void OnDestroy() override;

 private:
  friend struct testing::WorldAccess;  // white-box tests of the pools and the solver's arrays

  // Run-time state
  int EngineTime = 0;  // completed fixed-step passes
  int islandCount = 0;
  int islandThreads = 0;
  std::vector<SVCollider*> colliders;
  std::vector<SVRigidbody*> rigidbodies;  // kept sorted by SVRigidbody::CompareTo
  std::vector<SVCollision*> collisions;   // pair records handled since the last pass
  std::vector<SVJoint*> joints;           // attached joints (not contacts)
  ProcessIslandsStruct p;
  QuickStepperStruct2 p2;  // the pass's own thread's solver arrays
  ParallelIslandsStruct pi;
  std::unique_ptr<ThreadPool> pool;  // made on the first pass with islands to share out
  QuickStepParameters qs;
  // Pending set-up. Weak handles: an entry may be destroyed before the next
  // pass (disabling does not remove it), and then it is skipped.
  std::vector<host::Ref<SVResetScale>> resetScales;
  std::vector<host::Ref<SVCollider>> collidersToInitAfterResetScales;
  std::vector<SVRigidbody*> rigidbodiesToSetMassOn;
  std::vector<host::Ref<SVJoint>> jointsToInitAfterResetScales;
  std::vector<SVContact*> contactsPool;
  int currentContact = 0;
  int maxNumContacts = 0;
  bool contactsOutsideRegistry = false;
  std::vector<std::unique_ptr<SVCollision>> collisionsPool;
  int currentCollision = 0;
  int maxNumCollisions = 0;
  float reducingPoolsTime = 0.0f;
  host::Ref<SVSurfaceParameters> defaultSurfaceParameters;  // empty once destroyed: contacts fall back
  host::Ref<host::SceneObject> contacts;  // parent of the pooled contacts
  bool needToSortRigidbodies = false;
  bool contactLimitWarned = false;  // the contact bound warns once per world
  int currentColliderId = 0;
  int collisionTableSize = INITIALCOLLISIONTABLESIZE;
  CollisionTable collisionTable;  // stamps of the pairs handled in the current tick
  ContactLook contactLook;

  // Scratch copies of the pending lists, so that set-up code may queue more.
  std::vector<host::Ref<SVResetScale>> resetScratch_;
  std::vector<host::Ref<SVCollider>> colliderScratch_;
  std::vector<SVRigidbody*> bodyScratch_;
  std::vector<host::Ref<SVJoint>> jointScratch_;

  void initWorkStructs();
  // Islands: the search from one body, appending to body and joint.
  void FindIsland(SVRigidbody* seed, std::vector<SVRigidbody*>& body, std::vector<SVJoint*>& joint);
  void ProcessIslandsInTurn(const StepContext& step);
  void ProcessIslandsAtOnce(const StepContext& step, int threads);
  // Splits the found islands into lists for the pool's threads (pi.order, pi.listStart).
  void ShareOut(int iterations, int threads);
  // The rows of each joint (getInfo1), appended to withRows and info for the
  // joints that have any; returns the rows in all.
  static int CountRows(std::span<SVJoint* const> joints, std::vector<SVJoint*>& withRows, std::vector<Info1>& info);
  // One island's solve once its rows are counted: joint[k] fills rows
  // jinfo[k].ofs onward of m. Feedback goes to the joints' records, or with
  // feedbackOut to consecutive records there, in joint order.
  // With rowEnd, the rows are those of several islands solved together,
  // island k's ending at rowEnd[k] (see SOR_LCP_Managed).
  void SolveIsland(std::span<SVRigidbody* const> body, std::span<SVJoint* const> joint, std::span<const Info1> jinfo,
                   int m, const StepContext& step, QuickStepperStruct2& work, JointFeedback* feedbackOut,
                   std::span<const int> rowEnd = {});
  // Small islands solved together: SolveOrGroup solves an island whose rows
  // are counted (jinfo's ofs within the island) at once when it is large
  // (after the group gathered so far), else appends it to the group and
  // solves the group once that is large; SolveGroup solves the islands
  // gathered in p, if any. MarkSolved marks solved bodies (and wakes them).
  void ClearGroup();
  void SolveOrGroup(std::span<SVRigidbody* const> body, std::span<SVJoint* const> joint, std::span<const Info1> jinfo,
                    int m, const StepContext& step);
  void SolveGroup(const StepContext& step);
  void MarkSolved(std::span<SVRigidbody* const> body);
  void CheckLayers() const;
  void TrimPools();
  void WarnContactLimit();
  // Empties the contact lists of every body the pass's contacts were given to.
  void ReleaseContacts();
  void GrowCollisionTable(int id);
};

}  // namespace SV
