#include "demos/FollowBuggy.h"

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(FollowBuggy, "SV.FollowBuggy") {
  t.Field("buggy", &FollowBuggy::buggy);
  t.Order(100);  // after the bodies moved this frame
}

void FollowBuggy::OnFrame() {
  if (host::SceneObject* target = buggy.get()) transform().LookAt(target->transform().position(), host::Vec3::up());
}

}  // namespace SV
