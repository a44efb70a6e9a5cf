#pragma once
// Scene files: JSON documents (assets/scenes/*.scene.json) describing a scene's
// objects, their transforms, components with their field values, and children.
//
//   {"objects": [
//     {"name": "Car", "tag": "Player", "layer": "Dynamic", "active": true,
//      "position": [0, 1, 0], "rotation": [0, 0, 0, 1] | "euler": [0, 90, 0], "scale": [1, 1, 1],
//      "components": [{"type": "SV.SVRigidbody", "enabled": true, "fields": {"linearDamping": 0.1}}],
//      "children": [ ... ]}]}
//
// References between objects are written {"ref": "Car/Wheel"} (a path of names
// from the root) with "component": "TYPE" and "index" for components.
//
// Reading builds a dormant scene: no hook has run; the application activates it.
// A file with any problem is refused whole: the result is null and `error`
// names the file, the object path, the component and the field.
#include <memory>
#include <string>

#include "host/scene/Scene.h"

namespace host {

std::unique_ptr<Scene> ReadSceneFile(const std::string& path, std::string name, int buildIndex, std::string& error);
// `sourceName` stands for the file in messages.
// assetFolder: the folder {"asset": PATH} fields are relative to (ReadSceneFile
// passes the file's folder).
std::unique_ptr<Scene> ReadSceneJson(const std::string& text, const std::string& sourceName, std::string name,
                                     int buildIndex, std::string& error, const std::string& assetFolder = {});

// Saving skips objects (and their children) with the DontSave hide flags and
// components of unregistered types. References to objects that are not saved
// are written as null.
std::string WriteSceneJson(const Scene& scene);
// Also reports what would not load back (a saved reference naming a path that
// several saved objects share); the text is still produced.
std::string WriteSceneJson(const Scene& scene, std::string& error);
// Refuses (and leaves any existing file untouched) when the scene would not load back.
bool WriteSceneFile(const Scene& scene, const std::string& path, std::string& error);

}  // namespace host
