#pragma once
// Keeps its object (a camera) turned towards the buggy ("SV.FollowBuggy").
#include "host/scene/Component.h"
#include "host/scene/Ref.h"

namespace host {
class SceneObject;
}

namespace SV {

class FollowBuggy : public host::Component {
  HOST_COMPONENT(FollowBuggy)

 public:
  host::Ref<host::SceneObject> buggy;  // the object whose position to look at

  void OnFrame() override;
};

}  // namespace SV
