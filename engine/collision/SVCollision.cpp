#include "engine/collision/SVCollision.h"

#include <cstring>

#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVContact.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/core/SVEngine.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV {

void SVCollision::Set(SVCollider* c0, SVCollider* c1) {
  col0 = c0;
  col1 = c1;
}

void SVCollision::Clear() {
  col0 = nullptr;
  col1 = nullptr;
  contactGeoms.clear();
}

int SVCollision::GenerateContactGeoms_Managed() {
  if (!col0 || !col1) return 0;
  if (col0->CanHandleCollision(*col1)) return col0->Collide(*col1, contactGeoms);
  if (col1->CanHandleCollision(*col0)) {
    // From here on the record's order is the order the test used, so every
    // normal points from col1 towards col0.
    std::swap(col0, col1);
    return col0->Collide(*col1, contactGeoms);
  }
  return 0;
}

int SVCollision::Collide(SVCollider* c0, SVCollider* c1) {
  Set(c0, c1);
  return GenerateContactGeoms_Managed();
}

namespace {
// The surface new contacts start with. A world object without a surface
// component would leave contacts with none; they get the defaults instead,
// and the world says so once.
SVSurfaceParameters* SurfaceFor(SVEngine& world) {
  if (SVSurfaceParameters* s = world.DefaultSurface()) return s;
  static host::InstanceId warnedWorld = 0;
  if (warnedWorld != world.GetInstanceID()) {
    warnedWorld = world.GetInstanceID();
    host::Log::Warning("SVEngine has no SVSurfaceParameters on its object; contacts use the default surface");
  }
  return &SVSurfaceParameters::Fallback();
}
}  // namespace

namespace {
bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }
}  // namespace

void SVCollision::SetupContact(SVEngine& world) {
  const int n = int(contactGeoms.size());
  if (n == 0) return;
  SVSurfaceParameters* surface = SurfaceFor(world);
  SVRigidbody* body0 = col0->svRigidbody.get();
  SVRigidbody* body1 = col1->svRigidbody.get();
  const float share = 1.0f / float(n);
  // Contacts hang under the world's "Contacts" object. While that sits at the
  // origin, unrotated and unscaled (the usual case), a contact's world pose is
  // its local pose: placing it skips the parent's inverse. The pose is the
  // contact object's only; the solver reads contactGeom.
  const host::Transform* plainParent = nullptr;
  // A look rotation is made once per normal met in a row (the same bits as
  // making it again).
  SVEngine::ContactLook& look = world.LastContactLook();
  for (const SVContactGeom& g : contactGeoms) {
    SVContact* c = world.getNextContact();
    c->contactGeom = g;
    if (c->contactInfo.surface.get() != surface) c->contactInfo.surface.reset(surface);
    host::Transform& t = c->transform();
    const host::Transform* parent = t.parent();
    if (parent && parent != plainParent && parent->localToWorldMatrix() == host::Mat4::identity()) plainParent = parent;
    const bool turn = g.normal != Vec3{};
    if (turn && (!look.valid || !SameBits(g.normal, look.normal))) {
      look.rotation = host::Quat::LookRotation(g.normal);
      look.normal = g.normal;
      look.valid = true;
    }
    if (!parent || parent == plainParent) {
      if (turn)
        t.SetLocalPositionAndRotation(g.pos, look.rotation);
      else
        t.SetLocalPosition(g.pos);
    } else if (turn) {
      t.SetPositionAndRotation(g.pos, look.rotation);
    } else {
      t.SetPosition(g.pos);
    }
    c->AttachContact(body0, body1);
    c->contactInfo.fdir1 = Vec3{};
    c->oneOverNumContacts = share;
    for (auto& handler : col0->contactSetup) handler(*col0, *c);
    for (auto& handler : col1->contactSetup) handler(*col1, *c);
  }
  // The world empties the contact lists of its registered bodies each pass;
  // of a body outside its registry (a disabled body component) it must be told.
  if ((body0 && !body0->inWorld) || (body1 && !body1->inWorld)) world.ContactsGivenOutsideRegistry();
}

Vec3 SVCollision::RelativeVelocity() const {
  Vec3 v;
  if (col0)
    if (SVRigidbody* b = col0->svRigidbody.get()) v += b->velocities.current.linear;
  if (col1)
    if (SVRigidbody* b = col1->svRigidbody.get()) v -= b->velocities.current.linear;
  return v;
}

}  // namespace SV
