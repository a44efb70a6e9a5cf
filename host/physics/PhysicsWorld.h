#pragma once
// The host's built-in physics of one scene (Bullet behind this interface).
namespace host {

class Scene;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  // One host physics step: moves host bodies, then delivers overlap and
  // collision reports to the components involved.
  void Step(float dt);

 private:
  Scene& scene_;
};

}  // namespace host
