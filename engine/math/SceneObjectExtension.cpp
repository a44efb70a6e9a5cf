/*
 * Builds an object's name path by walking up its parents and prepending each name.
 */
#include "engine/math/SceneObjectExtension.h"

namespace SV {

std::string SceneObjectExtension::FullPath(const host::SceneObject& go) {
  std::string path = go.name;
  for (const host::Transform* p = go.transform().parent(); p; p = p->parent())
    path = p->sceneObject().name + "/" + path;
  return path;
}

}  // namespace SV
