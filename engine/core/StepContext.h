#pragma once
// What one fixed-step pass hands down to the solver, the joints' row builders
// and the bodies' integration: the step length, its inverse, the solver
// settings and the generator of the row shuffle. Nothing below the world's
// pass reads the host's clock or its shared generator directly, so a test
// can run any of these parts with a context of its own.
namespace SV {

struct QuickStepParameters {
  int num_iterations = 64;  // sweeps per solve
  float w = 1.3f;           // relaxation factor
};

// Uniform integer in [minInclusive, maxExclusive); an empty range gives minInclusive.
using StepGenerator = int (*)(int minInclusive, int maxExclusive);

// The host's shared generator, which the world seeds on creation.
int SharedGenerator(int minInclusive, int maxExclusive);
// The draws in [0, j] for j = 1 .. count of a shuffle of count + 1 items from
// generator, in that order, into out: one loop for the shared generator.
void ShuffleDraws(StepGenerator generator, int count, int* out);

struct StepContext {
  float h = 0.02f;     // step length of this pass, seconds
  float fps = 50.0f;   // 1 / h; turns position errors into correcting velocities
  QuickStepParameters qs;
  StepGenerator generator = &SharedGenerator;
  // Most speed at which a contact pushes penetrating bodies apart to correct
  // their overlap (the world's maxDepenetrationSpeed).
  float maxDepenetrationSpeed = 1e30f;

  // A context for a step of length h.
  static StepContext ForStep(float h, const QuickStepParameters& qs = {}) {
    StepContext step;
    step.h = h;
    step.fps = 1.0f / h;
    step.qs = qs;
    return step;
  }
};

}  // namespace SV
