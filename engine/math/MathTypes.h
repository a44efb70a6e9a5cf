#pragma once
// The host's math types, used by the engine under their own names.
#include "host/math/Bounds.h"
#include "host/math/Color.h"
#include "host/math/Mat4.h"
#include "host/math/Mathf.h"
#include "host/math/Quat.h"
#include "host/math/Vec3.h"

namespace SV {

using host::Bounds;
using host::Color;
using host::Mat4;
using host::Mathf;
using host::Quat;
using host::Vec2;
using host::Vec3;
using host::Vec4;

}  // namespace SV
