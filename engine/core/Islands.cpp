// Islands: groups of awake bodies connected through joints and contacts, each
// solved on its own. A joint or contact to the world connects nothing.
#include <algorithm>

#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVContact.h"
#include "engine/core/PassTimings.h"
#include "engine/core/SVEngine.h"

namespace SV {

void SVEngine::InternalHandleAutoDisabling(const StepContext& step) {
  for (SVRigidbody* b : rigidbodies) b->HandleAutoDisabling(step);
}

namespace {
// Adds the not yet visited joints of one node list to the island and pushes
// the bodies at their other ends.
void ExpandNodes(const std::vector<JointNode>& nodes, ProcessIslandsStruct& p) {
  for (const JointNode& n : nodes) {
    SVJoint* j = n.joint;
    SVRigidbody* o = n.body;
    if (j->tag != 0) continue;
    // A body that is inactive, or not simulated by this world, links nothing.
    if (o && !(o->isActiveAndEnabled() && o->inWorld)) continue;
    j->tag = 1;
    p.joint.push_back(j);
    if (o && o->tag == 0) {
      o->tag = 1;
      p.stack.push_back(o);
    }
  }
}
}  // namespace

void SVEngine::ProcessIslands(const StepContext& step) {
  if (rigidbodies.empty()) return;
  PassTimer timer(PassTimings::Instance().islands);
  if (handleAutoDisablingOfBodies) InternalHandleAutoDisabling(step);

  std::size_t nbodies = rigidbodies.size();
  std::size_t njoints = joints.size() + contactsPool.size();
  p.body.reserve(nbodies);
  p.joint.reserve(njoints);
  p.stack.reserve(std::min(nbodies, njoints));

  for (SVRigidbody* b : rigidbodies) b->tag = 0;
  for (SVJoint* j : joints) j->tag = 0;
  for (SVContact* c : contactsPool) c->tag = 0;

  for (SVRigidbody* bb : rigidbodies) {
    if (bb->tag != 0 || !bb->autoEnabled()) continue;
    bb->tag = 1;
    p.body.clear();
    p.joint.clear();
    p.stack.clear();
    p.body.push_back(bb);

    SVRigidbody* b = bb;
    for (;;) {
      ExpandNodes(b->jointNodes, p);
      ExpandNodes(b->contactNodes, p);
      if (p.stack.empty()) break;
      b = p.stack.back();
      p.stack.pop_back();
      p.body.push_back(b);
    }

    QuickStepper(p.body, p.joint, step);

    // Disabled bodies reached through a joint or contact wake up here.
    for (SVRigidbody* ib : p.body) {
      ib->tag = 1;
      ib->SetAutoEnabled(true);
    }
    for (SVJoint* ij : p.joint) ij->tag = 1;
  }

  p.body.clear();
  p.joint.clear();
  p.stack.clear();
}

}  // namespace SV
