#pragma once
// Base of everything a weak reference can point at: scene objects and components.
#include <cstdint>
#include <memory>
#include <string>

namespace host {

using InstanceId = std::int64_t;

// Bits of an object's hide flags (editor and inspector visibility, saving).
enum class HideFlags : std::uint32_t {
  None = 0,
  HideInHierarchy = 1,
  HideInInspector = 2,
  DontSaveInEditor = 4,
  NotEditable = 8,
  DontSaveInBuild = 16,
  DontUnloadUnusedAsset = 32,
  DontSave = 52,
  HideAndDontSave = 61,
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) {
  return HideFlags(std::uint32_t(a) | std::uint32_t(b));
}
constexpr HideFlags operator&(HideFlags a, HideFlags b) {
  return HideFlags(std::uint32_t(a) & std::uint32_t(b));
}
constexpr HideFlags operator~(HideFlags a) { return HideFlags(~std::uint32_t(a)); }
constexpr bool HasFlag(HideFlags set, HideFlags bit) { return (std::uint32_t(set) & std::uint32_t(bit)) != 0; }

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique for the life of the process, never reused.
  InstanceId GetInstanceID() const { return id_; }
  HideFlags hideFlags = HideFlags::None;

  // True once destruction has been asked for (the object still exists until
  // the end of the frame).
  bool IsDestroying() const { return destroying_; }

  // Shared token that weak references watch; it dies with the object. Made
  // when the first reference is taken: most objects (a pooled contact and
  // its scene object, say) are never referenced, and would each carry a
  // heap block for nothing.
  const std::shared_ptr<const Object*>& LifeToken() const {
    if (!token_) token_ = std::make_shared<const Object*>(this);
    return token_;
  }

 protected:
  friend class Scene;
  friend class SceneObject;
  friend class Application;
  bool destroying_ = false;

 private:
  InstanceId id_;
  mutable std::shared_ptr<const Object*> token_;
};

}  // namespace host
