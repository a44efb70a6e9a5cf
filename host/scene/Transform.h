#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy.
// World poses are cached and recomputed only when the transform or an ancestor changed.
#include <memory>
#include <string_view>
#include <vector>

#include "host/math/Mat4.h"

namespace host {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner);
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& sceneObject() const { return owner_; }

  // World pose (read inline: the engine reads every body's pose each pass,
  // nearly always from a clean cache).
  Vec3 position() const {
    if (dirty_) UpdateWorld();
    return worldPosition_;
  }
  void SetPosition(const Vec3& p);
  Quat rotation() const {
    if (dirty_) UpdateWorld();
    return worldRotation_;
  }
  void SetRotation(const Quat& q);
  Vec3 eulerAngles() const;
  void SetEulerAngles(const Vec3& degrees);
  // World scale as seen through rotated, scaled parents; exact only without skew.
  Vec3 lossyScale() const;

  // Pose relative to the parent.
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p);
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q);
  Vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vec3& degrees);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

  // Hierarchy. With worldPositionStays the world pose is kept (scale as far as
  // the new parent allows), otherwise the local pose is kept.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& other) const;  // true for itself too
  // Finds a descendant by a path of names separated by '/'.
  Transform* Find(std::string_view path) const;

  // Local axes in world space.
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 forward() const { return rotation() * Vec3::forward(); }
  void SetRight(const Vec3& v);
  void SetUp(const Vec3& v);
  void SetForward(const Vec3& v);

  // Local to world and back: directions (rotation only), vectors (rotation
  // and scale), points (full transform).
  Vec3 TransformDirection(const Vec3& d) const;
  Vec3 InverseTransformDirection(const Vec3& d) const;
  Vec3 TransformVector(const Vec3& v) const;
  Vec3 InverseTransformVector(const Vec3& v) const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  const Mat4& localToWorldMatrix() const {
    if (dirty_) UpdateWorld();
    return localToWorld_;
  }
  const Mat4& worldToLocalMatrix() const;

  void LookAt(const Vec3& worldTarget, const Vec3& worldUp = Vec3::up());
  void LookAt(const Transform& target, const Vec3& worldUp = Vec3::up()) { LookAt(target.position(), worldUp); }
  void Translate(const Vec3& d, bool relativeToSelf = true);
  void Rotate(const Vec3& eulerDeg, bool relativeToSelf = true);
  void RotateAround(const Vec3& point, const Vec3& axis, float angleDeg);

  // Set whenever the pose changes; cleared by whoever watches it.
  bool hasChanged = false;

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Lifecycle;
  friend class Application;
  void MarkDirty();
  void UpdateWorld() const;
  // Local pose that gives the world matrix m (with rotation r) under the current parent.
  void SetLocalFromWorld(const Mat4& m, const Quat& r);

  SceneObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};

  // World cache.
  mutable bool dirty_ = true;
  mutable Vec3 worldPosition_{};
  mutable Quat worldRotation_{};
  mutable Mat4 localToWorld_ = Mat4::identity();
  mutable bool inverseDirty_ = true;
  // Made on first use: most objects never ask for it (64 bytes each).
  mutable std::unique_ptr<Mat4> worldToLocal_;
};

}  // namespace host
