#pragma once
// The help box the demos draw across the bottom of the screen.
#include <string>

#include "host/math/Quat.h"
#include "host/math/Vec3.h"

namespace host {
class SceneObject;
class Transform;
}  // namespace host

namespace SV {

// A copy of a template at a world pose and local scale under parent, left
// inactive as the template is (activate it once its fields are set).
// The pose and scale are on the template while it is copied, so the copy's
// colliders and mass are set up at their final size.
host::SceneObject* CloneTemplate(host::SceneObject& original, const host::Vec3& position, const host::Quat& rotation,
                                 const host::Vec3& localScale, host::Transform* parent);

constexpr float DEMO_HELP_HEIGHT = 25.0f;  // pixels
void DrawDemoHelp(const std::string& text);

}  // namespace SV
