#pragma once
// A service a scene owns and the frame loop steps after every fixed-step
// pass (the host physics world). The scene layer only knows this base, so it
// does not depend on the areas that implement one.
namespace host {

class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void FixedStep(float dt) = 0;
};

}  // namespace host
