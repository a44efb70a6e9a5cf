#pragma once
// Colours of the engine's debug drawing that the host does not name.
#include "engine/math/MathTypes.h"

namespace SV {

struct SVColor {
  static constexpr Color pink{1.0f, 0.8f, 0.8f, 1.0f};
};

}  // namespace SV
