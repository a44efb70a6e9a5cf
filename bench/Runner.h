#pragma once
// A physics engine under measurement: builds a scene description, steps it,
// and reports the quality figures both engines can be compared on.
#include <memory>
#include <string>
#include <vector>

#include "bench/SceneDesc.h"

namespace bench {

// Time spent per part of one pass, in seconds, summed over the measured steps.
struct PassSplit {
  std::vector<std::pair<std::string, double>> parts;
  double rowSweeps = 0;  // rows times sweeps relaxed in the "solver sweeps" part
};

class Runner {
 public:
  virtual ~Runner() = default;
  virtual void Build(const SceneDesc& scene, int iterations) = 0;
  virtual void Step() = 0;
  // Deepest penetration among the current contacts (world units, >= 0).
  virtual float DeepestPenetration() = 0;
  virtual Vec3 BodyPosition(int index) = 0;
  // Sum of the dynamic bodies' kinetic energies (linear and angular).
  virtual float KineticEnergy() = 0;
  // The largest gap between the two anchor points of any joint.
  virtual float JointError() = 0;
  // Contact points held now (for the memory report).
  virtual int ContactPoints() = 0;
  // Optional: where the time of the measured steps went. Timing the parts
  // costs time of its own, so it is on only in a run made for the split.
  virtual void ResetSplit(bool /*profile*/) {}
  // Solvane only: the world's threadCount from the next step on.
  virtual void SetSolverThreads(int /*threads*/) {}
  virtual PassSplit Split() { return {}; }
};

std::unique_ptr<Runner> MakeBulletRunner();
std::unique_ptr<Runner> MakeSolvaneRunner();

// Solvane's sweep kernel for every case: "automatic", "one-row" or
// "eight-rows"; false for any other name.
bool SetSolvaneSweepKernel(const std::string& name);

}  // namespace bench
