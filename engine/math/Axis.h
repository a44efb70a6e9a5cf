#pragma once
// A local axis of a transform.
#include "host/scene/FieldInfo.h"

namespace SV {

enum class Axis { X = 0, Y = 1, Z = 2 };
HOST_ENUM(Axis, X, Y, Z)

}  // namespace SV
