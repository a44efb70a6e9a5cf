/*
 * Derives world poses from local ones and maintains the parent and child links. The local
 * position, rotation and scale are the stored truth; the world values are caches that MarkDirty
 * invalidates down the subtree and UpdateWorld refills on the next read. The inverse matrix is a
 * further cache with its own flag. World setters convert the wanted pose into the parent's space
 * and store only the local result. Reparenting changes the links first, then the active state and
 * the pose, and lets Lifecycle sync and notify components last.
 */
#include "host/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include "host/scene/Lifecycle.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace host {

namespace {

// Rotations stay unit length; input that already is keeps its exact bits.
Quat Unit(const Quat& q) {
  // This is the squared length. A length of 1.001 gives about 1.002, which is off by more than
  // 1e-5 and gets normalized; 1.000001 gives about 1.000002 and is returned as it came.
  float n = Quat::Dot(q, q);
  return std::fabs(n - 1.0f) > 1e-5f ? q.normalized() : q;
}

// Column 3 of a transform matrix is its translation; columns 0 to 2 are the scaled axes.
Vec3 Column(const Mat4& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }

// Scale along the axes of r that the upper 3x3 block of m applies: the
// diagonal of r^-1 * m. Exact unless m carries skew.
Vec3 ScaleAlong(const Mat4& m, const Quat& r) {
  // A dot product keeps the sign, so a mirrored axis yields a negative scale, which a column's
  // length would lose.
  Vec3 ax = r * Vec3::right(), ay = r * Vec3::up(), az = r * Vec3::forward();
  return {Vec3::Dot(ax, Column(m, 0)), Vec3::Dot(ay, Column(m, 1)), Vec3::Dot(az, Column(m, 2))};
}

}  // namespace

Transform::Transform(SceneObject& owner) : owner_(owner) {}

// Does not stop at a child that is already dirty: its hasChanged may have been cleared since, and
// must be set again for this change.
void Transform::MarkDirty() {
  // Every descendant's world pose depends on this one.
  dirty_ = true;
  inverseDirty_ = true;
  hasChanged = true;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // The parent's cached fields are read directly below, so they must be refreshed first.
    parent_->UpdateWorld();
    // Normalizing at each level keeps rounding errors from building up along a deep chain.
    worldRotation_ = Unit(parent_->worldRotation_ * localRotation_);
    // The local matrix applies first, then the parent's. With an unrotated parent at x = 10 scaled
    // by 2, a child at local x = 3 lands at 10 + 2 * 3 = 16.
    localToWorld_ = parent_->localToWorld_ * local;
    worldPosition_ = Column(localToWorld_, 3);
  } else {
    worldRotation_ = localRotation_;
    worldPosition_ = localPosition_;
    localToWorld_ = local;
  }
  // The inverse stays marked dirty; worldToLocalMatrix computes it when someone asks.
  dirty_ = false;
}

void Transform::SetPosition(const Vec3& p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
  // World rotation is parent * local, so local is the parent's inverse * world. With the parent
  // turned 30 degrees about up and 90 wanted about the same axis, 60 is stored.
  SetLocalRotation(parent_ ? Quat::Inverse(parent_->rotation()) * Unit(q) : q);
}

Vec3 Transform::eulerAngles() const { return rotation().eulerAngles(); }
void Transform::SetEulerAngles(const Vec3& degrees) { SetRotation(Quat::Euler(degrees)); }

Vec3 Transform::lossyScale() const {
  UpdateWorld();
  return ScaleAlong(localToWorld_, worldRotation_);
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = Unit(q);
  MarkDirty();
}

Vec3 Transform::localEulerAngles() const { return localRotation_.eulerAngles(); }
void Transform::SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(Quat::Euler(degrees)); }

void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}

// Writes both values before one MarkDirty, so the subtree is walked once instead of twice.
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = Unit(Quat::Inverse(parent_->rotation()) * Unit(q));
  } else {
    localPosition_ = p;
    localRotation_ = Unit(q);
  }
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = Unit(q);
  MarkDirty();
}

// Leaves the caches alone, so the caller must call MarkDirty afterwards. It reads parent_, which
// must already be the new parent.
void Transform::SetLocalFromWorld(const Mat4& m, const Quat& r) {
  if (!parent_) {
    localPosition_ = Column(m, 3);
    localRotation_ = Unit(r);
    localScale_ = ScaleAlong(m, r);
    return;
  }
  const Mat4& inv = parent_->worldToLocalMatrix();
  if (inv == Mat4::zero()) return;  // a parent scaled to zero keeps the local pose
  Mat4 local = inv * m;
  localPosition_ = Column(local, 3);
  localRotation_ = Unit(Quat::Inverse(parent_->rotation()) * r);
  // Measured along the local rotation just stored, so it has to come after it. A world scale of 2
  // under a parent scaled by 4, with no rotation, gives 0.5.
  localScale_ = ScaleAlong(local, localRotation_);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf is true for the transform itself too, so this one test refuses both a self-parent
  // and a cycle.
  if (parent && parent->IsChildOf(*this)) {
    Log::Error("SetParent: \"" + parent->owner_.name + "\" is \"" + owner_.name +
               "\" or one of its descendants; the hierarchy is left unchanged");
    return;
  }
  SceneObject& me = owner_;
  bool wasActive = me.activeInHierarchy();
  Mat4 world;
  Quat worldRot;
  if (worldPositionStays) {
    // Must be taken while the old parent is still linked. The call also refreshes the cache, which
    // is why worldRotation_ can be read directly afterwards.
    world = localToWorldMatrix();
    worldRot = worldRotation_;
  }

  Transform* old = parent_;
  if (old) {
    auto& list = old->children_;
    list.erase(std::find(list.begin(), list.end(), this));
  } else {
    // A root is listed in its scene's roots_, so it is removed there before MoveToScene is called.
    auto& list = me.scene_->roots_;
    list.erase(std::find(list.begin(), list.end(), &me));
  }
  // Without a new parent the object becomes a root of the scene it is already in.
  Scene& target = parent ? *parent->owner_.scene_ : *me.scene_;
  if (&target != me.scene_) Lifecycle::MoveToScene(me, target);
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
  } else {
    target.roots_.push_back(&me);
  }
  // Needs parent_ to be set already, since it reads the new parent's flag.
  me.RefreshActiveInHierarchy();
  if (worldPositionStays) SetLocalFromWorld(world, worldRot);
  // Needed even when the local pose is kept, because the same local pose under another parent
  // gives another world pose.
  MarkDirty();
  Lifecycle::Changed(target);
  Lifecycle::Requeue(me);

  if (wasActive != me.activeInHierarchy()) Lifecycle::SyncTree(me);
  Lifecycle::NotifyParentChanged(me);
  if (old) Lifecycle::NotifyChildrenChanged(old->owner_);
  if (parent) Lifecycle::NotifyChildrenChanged(parent->owner_);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? children_[index] : nullptr;
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto& list = parent_->children_;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
  }
  auto& list = owner_.scene_->roots_;
  return int(std::find(list.begin(), list.end(), &owner_) - list.begin());
}

namespace {
// The index counts positions after the item has been taken out. Moving A to 2 in A B C D leaves B
// C D, then gives B C A D. An index out of range is clamped to the nearest end.
template <class T>
void MoveInList(std::vector<T*>& list, T* item, int index) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  index = std::clamp(index, 0, int(list.size()));
  list.insert(list.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  if (parent_) {
    MoveInList(parent_->children_, this, index);
  } else {
    MoveInList(owner_.scene_->roots_, &owner_, index);
  }
  Lifecycle::Changed(*owner_.scene_);
}

// Relies on the clamp in MoveInList to turn the huge index into the last position.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// Takes one name per level and follows the first child that bears it, without going back to try a
// later sibling of the same name. Empty parts are skipped, so "/A//B" finds the same as "A/B".
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->owner_.name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
  }
  // A path with no names in it never leaves this transform and yields null.
  return t == this ? nullptr : const_cast<Transform*>(t);
}

void Transform::SetRight(const Vec3& v) { SetRotation(Quat::FromToRotation(Vec3::right(), v)); }
void Transform::SetUp(const Vec3& v) { SetRotation(Quat::FromToRotation(Vec3::up(), v)); }
void Transform::SetForward(const Vec3& v) { SetRotation(Quat::LookRotation(v)); }

Vec3 Transform::TransformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return Quat::Inverse(rotation()) * d; }
Vec3 Transform::TransformVector(const Vec3& v) const { return localToWorldMatrix().MultiplyVector(v); }
Vec3 Transform::InverseTransformVector(const Vec3& v) const { return worldToLocalMatrix().MultiplyVector(v); }
Vec3 Transform::TransformPoint(const Vec3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }

// The reference is to the cache itself: a later call after a pose change overwrites the matrix
// behind it.
const Mat4& Transform::worldToLocalMatrix() const {
  UpdateWorld();
  if (inverseDirty_) {
    if (!worldToLocal_) worldToLocal_ = std::make_unique<Mat4>();
    *worldToLocal_ = localToWorld_.inverse();
    inverseDirty_ = false;
  }
  return *worldToLocal_;
}

void Transform::LookAt(const Vec3& worldTarget, const Vec3& worldUp) {
  Vec3 forward = worldTarget - position();
  if (forward.normalized() == Vec3{}) return;  // target at our own position: keep the rotation
  SetRotation(Quat::LookRotation(forward, worldUp));
}

void Transform::Translate(const Vec3& d, bool relativeToSelf) {
  // A relative move is turned by the rotation but not scaled, so its length in world units is that
  // of d.
  SetPosition(position() + (relativeToSelf ? TransformDirection(d) : d));
}

void Transform::Rotate(const Vec3& eulerDeg, bool relativeToSelf) {
  Quat q = Quat::Euler(eulerDeg);
  if (relativeToSelf) {
    // On the right, q turns about the object's own axes; on the left, as below, about the world's.
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float angleDeg) {
  if (axis.normalized() == Vec3{}) return;
  Quat q = Quat::AngleAxis(angleDeg, axis);
  // Turns the offset from the point, then the object itself. From x = 2 around x = 1, half a turn
  // about up takes the offset from 1 to -1, ending at x = 0.
  SetPositionAndRotation(point + q * (position() - point), q * rotation());
}

}  // namespace host
