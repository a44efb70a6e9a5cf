#include "engine/core/SVEngine.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/bodies/SVResetScale.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVCollision.h"
#include "engine/collision/SVContact.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/core/PassTimings.h"
#include "engine/core/ThreadPool.h"
#include "engine/debug/Logo.h"
#include "engine/math/TransformExtension.h"
#include "engine/math/Vector3Extension.h"
#include "host/app/ProjectSettings.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"
#include "host/services/Log.h"
#include "host/services/Random.h"
#include "host/time/Time.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVEngine, "SV.SVEngine") {
  t.Field("LAYER_STATIC", &SVEngine::LAYER_STATIC, host::InRange(0, 31));
  t.Field("LAYER_DYNAMIC", &SVEngine::LAYER_DYNAMIC, host::InRange(0, 31));
  t.Field("numIterations", &SVEngine::numIterations, host::InRange(1, SVEngine::MAX_ITERATIONS));
  t.Field("collisionBetweenConnectedBodies", &SVEngine::collisionBetweenConnectedBodies);
  t.Field("handleAutoDisablingOfBodies", &SVEngine::handleAutoDisablingOfBodies);
  t.Field("drawPhysics", &SVEngine::drawPhysics);
  t.Field("Gravity", &SVEngine::Gravity, host::MagnitudeUpTo(SVEngine::MAX_GRAVITY));
  t.Field("maxContactsPerPass", &SVEngine::maxContactsPerPass, host::InRange(0, 100000000));
  t.Field("maxDepenetrationSpeed", &SVEngine::maxDepenetrationSpeed, host::PositiveUpTo(1e30));
  t.Field("threadCount", &SVEngine::threadCount, host::InRange(0, SVEngine::MAX_THREAD_COUNT));
  // The world's on-create runs before the other engine components of its scene.
  t.Order(-1000);
}

SVEngine::SVEngine() = default;
SVEngine::~SVEngine() = default;

void SVEngine::SetNumIterations(int n) {
  // Zero or fewer iterations let bodies fall through the ground; billions stall the first contact.
  if (n < 1 || n > MAX_ITERATIONS) {
    host::Log::Warning("SVEngine: NumIterations " + std::to_string(n) + " is outside [1, " +
                       std::to_string(MAX_ITERATIONS) + "]; kept " + std::to_string(numIterations));
    return;
  }
  numIterations = n;
  qs.num_iterations = n;
}

// ---- Hooks --------------------------------------------------------------------

void SVEngine::initWorkStructs() {
  p.body.reserve(10);
  p.joint.reserve(10);
  p.stack.reserve(10);
  p2.joint.reserve(10);
  EnsureLength(p2.jinfo, 10);
  EnsureLength(p2.binfo, 10);
  EnsureLength(p2.J, 10);
  collisionTableSize = INITIALCOLLISIONTABLESIZE;
  collisionTable.Reset(collisionTableSize);
}

void SVEngine::CheckLayers() const {
  if (host::LayerMask::NameToLayer("Static") != LAYER_STATIC)
    host::Log::Warning("Layer " + std::to_string(LAYER_STATIC) + " is used by SVEngine and should be named Static");
  if (host::LayerMask::NameToLayer("Dynamic") != LAYER_DYNAMIC)
    host::Log::Warning("Layer " + std::to_string(LAYER_DYNAMIC) + " is used by SVEngine and should be named Dynamic");
}

void SVEngine::OnCreate() {
  Logo logo(sceneObject().scene());
  Singleton<SVEngine>::OnCreate();
  initWorkStructs();
  defaultSurfaceParameters.reset(sceneObject().GetComponent<SVSurfaceParameters>());
  if (numIterations < 1 || numIterations > MAX_ITERATIONS) {
    host::Log::Warning("SVEngine: numIterations " + std::to_string(numIterations) + " is outside [1, " +
                       std::to_string(MAX_ITERATIONS) + "]; using 64");
    numIterations = 64;
  }
  qs.num_iterations = numIterations;
  qs.w = 1.3f;
  host::Random::InitState(0);  // the solver's row shuffle draws from it
  CheckLayers();
  host::Log::Info("SVEngine created on " + sceneObject().name);
}

void SVEngine::OnEnable() { host::Log::Info("SVEngine enabled on " + sceneObject().name); }

void SVEngine::OnStart() {
  ResetTransformsAndInitColliders();
  if (!contacts) contacts.reset(host::SceneObject::Create("Contacts", &transform()));
  reducingPoolsTime = float(host::Time::realtimeSinceStartup());
}

void SVEngine::OnFixedStep() { Step(); }

void SVEngine::OnAfterFrame() { DrawContactGeoms(); }

void SVEngine::OnDestroy() {
  // Bodies outlive the world's contacts and registries: they must not keep
  // naming either.
  ReleaseContacts();
  for (SVRigidbody* b : rigidbodies) b->inWorld = false;
  pool.reset();
  if (host::SceneObject* c = contacts.get()) host::SceneObject::Destroy(c);
  contacts.reset();
  contactsPool.clear();
}

host::SceneObject* SVEngine::ContactsObject() const { return contacts.get(); }

void SVEngine::SetDefaultSurface(SVSurfaceParameters* surface) { defaultSurfaceParameters.reset(surface); }

// ---- Registration -------------------------------------------------------------

void SVEngine::RegisterRigidbody(SVRigidbody* rigidbody) {
  rigidbodies.push_back(rigidbody);
  rigidbodiesToSetMassOn.push_back(rigidbody);
  rigidbody->inWorld = true;
  needToSortRigidbodies = true;
}

void SVEngine::UnregisterRigidbody(SVRigidbody* rigidbody) {
  std::erase(rigidbodies, rigidbody);
  std::erase(rigidbodiesToSetMassOn, rigidbody);
  rigidbody->inWorld = false;
  needToSortRigidbodies = true;
}

void SVEngine::GrowCollisionTable(int id) {
  // Earlier stamps are dropped: at worst a pair is handled twice in this tick.
  collisionTableSize = std::max(id * 3 / 2, id + 1);
  collisionTable.Reset(collisionTableSize);
}

void SVEngine::RegisterCollider(SVCollider* collider) {
  colliders.push_back(collider);
  collidersToInitAfterResetScales.emplace_back(collider);
  if (collider->colliderId < 0) {
    int id = currentColliderId;
    if (id >= collisionTableSize) GrowCollisionTable(id);
    collider->colliderId = id;
    currentColliderId += 1;
  }
}

void SVEngine::UnregisterCollider(SVCollider* collider) {
  std::erase(colliders, collider);
  // This pass's pair records outlive the frame the collider may be freed in.
  for (SVCollision* r : collisions) {
    if (r->col0 == collider) r->col0 = nullptr;
    if (r->col1 == collider) r->col1 = nullptr;
  }
}

void SVEngine::RegisterJoint(SVJoint* joint) {
  joints.push_back(joint);
  jointsToInitAfterResetScales.emplace_back(joint);
}

void SVEngine::UnregisterJoint(SVJoint* joint) { std::erase(joints, joint); }

void SVEngine::RegisterResetScale(SVResetScale* resetScale) {
  // Queued once: baking the same scale twice would scale the mesh twice.
  for (const auto& r : resetScales)
    if (r.get() == resetScale) return;
  resetScales.emplace_back(resetScale);
}

void SVEngine::UnregisterResetScale(SVResetScale*) {}

// ---- Pairs and pools ----------------------------------------------------------

void SVEngine::RegisterCollision(SVCollider* col0, SVCollider* col1) {
  int id0 = col0->colliderId, id1 = col1->colliderId;
  // A collider that never registered with this world has no row in the table.
  if (id0 < 0 || id1 < 0 || id0 >= collisionTableSize || id1 >= collisionTableSize) return;
  // Most pairs are reported twice a tick; the first report claims the pair.
  const int stamp = EngineTime + 2;
  if (!collisionTable.Claim(id0, id1, stamp)) return;
  PassTimer pairTimer(PassTimings::Instance().pairTests);
  const int tableSize = collisionTableSize;

  // Bodies spawned into one spot pair with each other: the bound keeps the
  // contacts (each a pooled scene object) and the pair records from growing
  // with the square of their number. Pairs beyond it are dropped whole.
  const int room = ContactLimit() - currentContact;
  if (room <= 0) {
    WarnContactLimit();
    return;
  }
  SVCollision* r = getNextCollision();
  r->Set(col0, col1);
  collisions.push_back(r);
  if (r->GenerateContactGeoms_Managed() > room) {
    WarnContactLimit();
    r->contactGeoms.resize(std::size_t(room));
  }
  if (!r->contactGeoms.empty()) {
    r->SetupContact(*this);
    // The reported order, even when the record swapped its colliders for the test.
    if (SVRigidbody* body = col0->svRigidbody.get(); body && body->HasCollisionHandlers()) body->OnCollision(*r);
    if (SVRigidbody* body = col1->svRigidbody.get(); body && body->HasCollisionHandlers()) body->OnCollision(*r);
  }
  // A collider registered by a handler may have grown (and emptied) the table.
  if (collisionTableSize != tableSize) collisionTable.Claim(id0, id1, stamp);
}

void SVEngine::WarnContactLimit() {
  if (contactLimitWarned) return;
  contactLimitWarned = true;
  host::Log::Warning("SVEngine: a pass reached the most contacts it may have (" + std::to_string(ContactLimit()) +
                     "; maxContactsPerPass " +
                     (maxContactsPerPass > 0 ? std::to_string(maxContactsPerPass) : std::string("0: automatic")) +
                     "); further contacts of such passes are dropped. Are many bodies overlapping in one place?");
}

SVCollision* SVEngine::getNextCollision() {
  if (currentCollision == int(collisionsPool.size())) collisionsPool.push_back(std::make_unique<SVCollision>());
  SVCollision* r = collisionsPool[currentCollision].get();
  currentCollision += 1;
  maxNumCollisions = std::max(maxNumCollisions, currentCollision);
  return r;
}

SVContact* SVEngine::getNextContact() {
  if (currentContact == int(contactsPool.size())) {
    if (!contacts) contacts.reset(host::SceneObject::Create("Contacts", &transform()));
    char name[32];
    std::snprintf(name, sizeof name, "Contact %03d", int(contactsPool.size()));
    host::SceneObject* obj = host::SceneObject::Create(name, &contacts->transform());
    contactsPool.push_back(obj->AddComponent<SVContact>());
  }
  SVContact* c = contactsPool[currentContact];
  // Contacts are handed out in pool order, each an object of its own that a
  // pass touches first here: fetching the ones a few places ahead hides most
  // of those cache misses (the contact 8 ahead, the pose of the one 4 ahead,
  // whose object pointer was fetched 4 contacts ago).
  const int pooled = int(contactsPool.size());
  if (currentContact + 8 < pooled) {
    const char* ahead = reinterpret_cast<const char*>(contactsPool[std::size_t(currentContact + 8)]);
    for (std::size_t line = 0; line < sizeof(SVContact); line += 64) __builtin_prefetch(ahead + line, 1);
  }
  if (currentContact + 4 < pooled) {
    const char* pose = reinterpret_cast<const char*>(&contactsPool[std::size_t(currentContact + 4)]->transform());
    for (int line = 0; line < 3; ++line) __builtin_prefetch(pose + 64 * line, 1);
  }
  currentContact += 1;
  maxNumContacts = std::max(maxNumContacts, currentContact);
  return c;
}

void SVEngine::TrimPools() {
  float now = float(host::Time::realtimeSinceStartup());
  if (now - reducingPoolsTime <= POOL_TRIM_INTERVAL) return;
  while (float(collisionsPool.size()) > float(maxNumCollisions) * 1.5f) collisionsPool.pop_back();
  maxNumCollisions = 0;
  while (float(contactsPool.size()) > float(maxNumContacts) * 1.5f) {
    host::SceneObject::Destroy(&contactsPool.back()->sceneObject());
    contactsPool.pop_back();
  }
  maxNumContacts = 0;
  reducingPoolsTime = now;
}

// ---- The fixed-step pass ------------------------------------------------------

void SVEngine::ReleaseContacts() {
  for (SVRigidbody* b : rigidbodies) b->contactNodes.clear();
  // Bodies outside the registry (a disabled body component) may have been
  // handed contacts too; the contacts' own weak handles reach them safely.
  if (contactsOutsideRegistry)
    for (int i = 0; i < currentContact; ++i) {
      SVContact* c = contactsPool[std::size_t(i)];
      if (SVRigidbody* b = c->body0.get()) b->contactNodes.clear();
      if (SVRigidbody* b = c->body1.get()) b->contactNodes.clear();
    }
  contactsOutsideRegistry = false;
  currentContact = 0;
}

StepContext SVEngine::MakeStepContext() const {
  StepContext step = StepContext::ForStep(host::Time::fixedDeltaTime(), qs);
  step.maxDepenetrationSpeed = maxDepenetrationSpeed;
  return step;
}

int SVEngine::ContactLimit() const {
  if (maxContactsPerPass > 0) return maxContactsPerPass;
  return std::max(AUTO_CONTACTS_MINIMUM, AUTO_CONTACTS_PER_BODY * int(rigidbodies.size()));
}

void SVEngine::ResetTransformsAndInitColliders() {
  // Scales are baked before colliders measure their shapes, colliders fill
  // their mass records before bodies sum them, and joints measure their
  // relative poses after bodies were re-centred on their centres of mass.
  if (!resetScales.empty()) {
    resetScratch_.swap(resetScales);
    resetScales.clear();
    std::erase_if(resetScratch_, [](const host::Ref<SVResetScale>& r) { return !r; });
    for (auto& r : resetScratch_) r->depthInHierarchy = TransformExtension::GetDepthInHierarchy(r->transform());
    std::stable_sort(resetScratch_.begin(), resetScratch_.end(),
                     [](const host::Ref<SVResetScale>& a, const host::Ref<SVResetScale>& b) {
                       return a->CompareTo(*b) < 0;
                     });
    for (auto& r : resetScratch_) r->SaveTransform();
    for (auto& r : resetScratch_) r->ResetTheScale();
    resetScratch_.clear();
  }
  if (!collidersToInitAfterResetScales.empty()) {
    colliderScratch_.swap(collidersToInitAfterResetScales);
    collidersToInitAfterResetScales.clear();
    for (auto& c : colliderScratch_)
      if (SVCollider* collider = c.get()) collider->InitAfterResetScales();
    colliderScratch_.clear();
  }
  if (!rigidbodiesToSetMassOn.empty()) {
    bodyScratch_.swap(rigidbodiesToSetMassOn);
    rigidbodiesToSetMassOn.clear();
    for (SVRigidbody* b : bodyScratch_) b->SetMass();
    bodyScratch_.clear();
  }
  if (!jointsToInitAfterResetScales.empty()) {
    jointScratch_.swap(jointsToInitAfterResetScales);
    jointsToInitAfterResetScales.clear();
    for (auto& j : jointScratch_)
      if (SVJoint* joint = j.get()) joint->InitAfterResetScales();
    jointScratch_.clear();
  }
}

void SVEngine::Step() {
  PassTimings& timings = PassTimings::Instance();
  PassTimer passTimer(timings.pass);
  timings.passes += timings.enabled ? 1 : 0;
  ResetTransformsAndInitColliders();
  const StepContext step = MakeStepContext();

  if (needToSortRigidbodies) {
    // Depths change with re-parenting, not only on enable.
    for (SVRigidbody* b : rigidbodies) b->depthInHierarchy = TransformExtension::GetDepthInHierarchy(b->transform());
    std::sort(rigidbodies.begin(), rigidbodies.end(),
              [](const SVRigidbody* a, const SVRigidbody* b) { return a->CompareTo(*b) < 0; });
    needToSortRigidbodies = false;
  }

  for (SVRigidbody* b : rigidbodies) {
    b->previousPosition = b->transform().position();
    b->previousRotation = b->transform().rotation();
  }

  ProcessIslands(step);

  for (SVCollision* r : collisions) r->Clear();
  collisions.clear();
  currentCollision = 0;

  ReleaseContacts();

  {
    PassTimer integrationTimer(timings.integration);
    for (SVRigidbody* b : rigidbodies) {
      b->FixedStep(step);
      if (b->stoppedNonFinite) bodyScratch_.push_back(b);
    }
  }
  // Disabling unregisters, so it waits until the list is no longer walked.
  for (SVRigidbody* b : bodyScratch_) b->SetEnabled(false);
  bodyScratch_.clear();

  TrimPools();
  EngineTime += 1;
}

// ---- Debug drawing ------------------------------------------------------------

void SVEngine::DrawContactGeoms() const {
  if (!drawPhysics) return;
  const host::Color cross{1, 0.8f, 0.8f, 1};
  for (const SVCollision* r : collisions) {
    for (const SVContactGeom& g : r->contactGeoms) {
      Vector3Extension::Draw(g.pos, 0.05f, cross);
      host::DebugLines::DrawRay(g.pos, g.normal * 0.25f, host::Color::yellow());  // direction
      host::DebugLines::DrawRay(g.pos, g.normal * g.depth, host::Color::red());   // penetration
    }
  }
}

}  // namespace SV
