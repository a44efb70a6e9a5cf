/*
 * Turns scene JSON into a dormant Scene and a Scene back into JSON text. Reading takes two passes:
 * SceneReader first builds objects and components while queueing the field values, then sets the
 * fields once every possible reference target exists. Writing starts with a SceneWriteContext that
 * records which objects are saved and under what path; WriteObject and WriteComponent then build a
 * JSON tree from it and Pretty lays that out as text. The first read error ends the load, while a
 * write problem is gathered in the context and reported after the text is made.
 */
#include "host/scene/SceneFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "host/app/ProjectSettings.h"
#include "host/scene/ComponentType.h"
#include "host/scene/FieldInfo.h"
#include "host/services/Log.h"
#include "host/services/StrictJson.h"
#include "host/services/TextEscape.h"
#include "host/services/TextFile.h"

namespace host {
namespace {

constexpr int kMaxDepth = 256;                          // JSON nesting (hierarchy depth is bounded by it)
constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;  // larger files are refused unread
// Poses a scene may give: beyond these a float transform loses every digit
// that physics and drawing need. Scales are positive (a mirrored or flat
// object has no valid mass or volume).
const FieldRange kPositionRange = MagnitudeUpTo(1e7);
const FieldRange kScaleRange = PositiveUpTo(1e5);

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Builds one document into one scene and stops at the first problem, leaving its text in error_.
// The scene may then be half built, so the caller must discard it. The queued fields point into
// the document given to Read, which therefore has to stay alive and unchanged until Read returns.
class SceneReader {
 public:
  SceneReader(std::string source, Scene& scene, std::string assetFolder)
      : source_(std::move(source)), scene_(scene), assetFolder_(std::move(assetFolder)) {}

  bool Read(const Json& doc) {
    if (!doc.is_object()) return Fail("the document", "expected an object with \"objects\", got " + JsonTypeName(doc));
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects") return Fail("the document", "unknown key " + Quoted(it.key()));
    auto objects = doc.find("objects");
    if (objects == doc.end()) return Fail("the document", "missing \"objects\"");
    if (!objects->is_array()) return Fail("\"objects\"", "expected an array, got " + JsonTypeName(*objects));
    for (std::size_t i = 0; i < objects->size(); ++i)
      if (!ReadObject((*objects)[i], i, std::string(), nullptr)) return false;
    // Runs only after the whole object tree was read, so a field on the first root may refer to
    // the last one.
    return ReadFields();
  }

  const std::string& error() const { return error_; }

 private:
  // Field values waiting for the second pass. Both component and fields are borrowed: the scene's
  // object owns the one, the parsed document the other. The location text is stored because the
  // object path is no longer at hand by then.
  struct PendingFields {
    Component* component;
    const ComponentType* type;
    const Json* fields;
    std::string where;  // object "A/B", component "T"
  };

  // The result is false in every case, so callers can record the problem and leave in one return
  // statement. A message reads like: a.scene.json: object "Car/Wheel": missing "type".
  bool Fail(const std::string& where, const std::string& message) {
    error_ = source_ + ": " + where + ": " + message;
    return false;
  }

  static std::string ObjectWhere(const std::string& path) { return "object " + Quoted(path); }

  // The range is tested only after the value itself was read. Without a range, as for euler
  // angles, whatever the field reader accepts passes. The out value may already be changed when
  // this returns false.
  static bool ReadVec3(const Json& j, Vec3& out, std::string& message, const FieldRange* range = nullptr) {
    FieldError e;
    if (FieldTraits<Vec3>::Read(j, out, FieldContext(), e) && (!range || field_detail::CheckRange(out, *range, e)))
      return true;
    message = e.Describe();
    return false;
  }

  bool ReadObject(const Json& j, std::size_t index, const std::string& parentPath, Transform* parent) {
    // Until the name is known, the index stands in for it: the third child of "Car" is reported as
    // "Car/[2]". Once the name is read, path is replaced by the real one, which the children then
    // extend.
    std::string path = (parentPath.empty() ? "" : parentPath + "/") + "[" + std::to_string(index) + "]";
    if (!j.is_object()) return Fail(ObjectWhere(path), "expected an object, got " + JsonTypeName(j));
    auto name = j.find("name");
    if (name == j.end()) return Fail(ObjectWhere(path), "missing \"name\"");
    if (!name->is_string()) return Fail(ObjectWhere(path), "\"name\" must be a string, got " + JsonTypeName(*name));
    path = (parentPath.empty() ? "" : parentPath + "/") + name->get<std::string>();
    const std::string where = ObjectWhere(path);

    static const std::unordered_set<std::string> known = {"name",  "tag",      "layer",      "active",  "position",
                                                           "rotation", "euler", "scale", "components", "children"};
    // Unknown keys are refused rather than skipped, so a misspelt "postion" gives an error instead
    // of an object silently left at the origin.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!known.count(it.key())) return Fail(where, "unknown key " + Quoted(it.key()));

    // From here on the scene holds the object, and a later failure in this method does not take it
    // out again. ReadSceneJson drops the whole scene instead.
    SceneObject* object = SceneObject::CreateIn(scene_, name->get<std::string>(), parent);
    std::string message;

    if (auto tag = j.find("tag"); tag != j.end()) {
      if (!tag->is_string() || tag->get<std::string>().empty())
        return Fail(where, "\"tag\" must be a non-empty string, got " + JsonTypeName(*tag));
      object->tag = tag->get<std::string>();
    }
    if (auto layer = j.find("layer"); layer != j.end()) {
      if (layer->is_string()) {
        int l = LayerMask::NameToLayer(layer->get<std::string>());
        if (l < 0) return Fail(where, "unknown layer " + Quoted(layer->get<std::string>()));
        object->layer = l;
      } else if (layer->is_number_integer()) {
        // Unsigned values are compared before the conversion to a signed type, and -1 merely marks
        // them as out of range. The test has to come before the cast to int below, where
        // 4294967296 would otherwise turn into layer 0. The message prints the number as the file
        // gave it.
        bool huge = layer->is_number_unsigned() && layer->get<std::uint64_t>() >= ProjectSettings::kLayerCount;
        std::int64_t l = huge ? -1 : layer->get<std::int64_t>();
        if (l < 0 || l >= ProjectSettings::kLayerCount)
          return Fail(where, "layer " + layer->dump() + " is outside [0, " +
                                 std::to_string(ProjectSettings::kLayerCount - 1) + "]");
        object->layer = int(l);
      } else {
        return Fail(where, "\"layer\" must be a layer name or index, got " + JsonTypeName(*layer));
      }
    }
    if (auto position = j.find("position"); position != j.end()) {
      Vec3 p;
      if (!ReadVec3(*position, p, message, &kPositionRange)) return Fail(where, "\"position\": " + message);
      object->transform().SetLocalPosition(p);
    }
    auto rotation = j.find("rotation");
    auto euler = j.find("euler");
    if (rotation != j.end() && euler != j.end()) return Fail(where, "give either \"rotation\" or \"euler\", not both");
    if (rotation != j.end()) {
      Quat q;
      FieldError e;
      if (!FieldTraits<Quat>::Read(*rotation, q, FieldContext(), e)) return Fail(where, "\"rotation\": " + e.Describe());
      // This is the squared length, so the limit of 1e-12 means a length of 1e-6. The negated
      // comparison also refuses NaN, which compares false with everything.
      float sq = Quat::Dot(q, q);
      if (!(sq > 1e-12f)) return Fail(where, "\"rotation\": the quaternion has no length");
      // Quaternions that are already close to unit length keep their exact digits, so loading and
      // saving again does not make them drift. Others are scaled: [0, 0, 0, 2] has a squared
      // length of 4 and becomes [0, 0, 0, 1].
      if (std::fabs(sq - 1.0f) > 1e-5f) q = q.normalized();
      object->transform().SetLocalRotation(q);
    } else if (euler != j.end()) {
      Vec3 degrees;
      if (!ReadVec3(*euler, degrees, message)) return Fail(where, "\"euler\": " + message);
      object->transform().SetLocalEulerAngles(degrees);
    }
    if (auto scale = j.find("scale"); scale != j.end()) {
      Vec3 s;
      if (!ReadVec3(*scale, s, message, &kScaleRange)) return Fail(where, "\"scale\": " + message);
      object->transform().SetLocalScale(s);
    }
    if (auto components = j.find("components"); components != j.end()) {
      if (!components->is_array())
        return Fail(where, "\"components\" must be an array, got " + JsonTypeName(*components));
      // Components are added in file order, and before the children are read, so pending_ lists a
      // parent's fields ahead of those of its descendants.
      for (std::size_t i = 0; i < components->size(); ++i)
        if (!ReadComponent((*components)[i], i, *object, where)) return false;
    }
    if (auto children = j.find("children"); children != j.end()) {
      if (!children->is_array()) return Fail(where, "\"children\" must be an array, got " + JsonTypeName(*children));
      // The recursion follows the nesting of the JSON, which ParseStrictJson was given kMaxDepth
      // to limit. That is what bounds the stack used here.
      for (std::size_t i = 0; i < children->size(); ++i)
        if (!ReadObject((*children)[i], i, path, &object->transform())) return false;
    }
    // Last, so that nothing above runs against an inactive object.
    if (auto active = j.find("active"); active != j.end()) {
      if (!active->is_boolean()) return Fail(where, "\"active\" must be true or false, got " + JsonTypeName(*active));
      if (!active->get<bool>()) object->SetActive(false);
    }
    return true;
  }

  // Checks the whole entry before it creates anything, then attaches the component and queues its
  // fields. Messages name the entry by index, such as component #0, until its type name has been
  // read.
  bool ReadComponent(const Json& j, std::size_t index, SceneObject& object, const std::string& objectWhere) {
    std::string where = objectWhere + ", component #" + std::to_string(index);
    if (!j.is_object()) return Fail(where, "expected an object with \"type\", got " + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
        return Fail(where, "unknown key " + Quoted(it.key()));
    auto typeName = j.find("type");
    if (typeName == j.end()) return Fail(where, "missing \"type\"");
    if (!typeName->is_string()) return Fail(where, "\"type\" must be a string, got " + JsonTypeName(*typeName));
    where = objectWhere + ", component " + Quoted(typeName->get<std::string>());
    const ComponentType* type = TypeRegistry::Instance().Find(typeName->get<std::string>());
    if (!type) return Fail(where, "unknown component type");
    // A registered type may come without a create function; calling an empty one would not give a
    // component. The factory's result is tested separately below, as it can be null too.
    if (!type->create) return Fail(where, "this component type cannot be created");
    auto enabled = j.find("enabled");
    if (enabled != j.end() && !enabled->is_boolean())
      return Fail(where, "\"enabled\" must be true or false, got " + JsonTypeName(*enabled));
    auto fields = j.find("fields");
    if (fields != j.end() && !fields->is_object())
      return Fail(where, "\"fields\" must be an object, got " + JsonTypeName(*fields));

    std::unique_ptr<Component> made = type->create();
    if (!made) return Fail(where, "this component type cannot be created");
    Component* component = object.AddComponent(std::move(made));
    if (enabled != j.end() && !enabled->get<bool>()) component->SetEnabled(false);
    // The address of the JSON value is kept, not a copy. The document is const throughout reading,
    // so the pointer stays good until ReadFields uses it. A component without "fields" needs no
    // second pass.
    if (fields != j.end()) pending_.push_back({component, type, &*fields, where});
    return true;
  }

  // Field values, once every object exists so that references can be resolved.
  bool ReadFields() {
    // One context serves every component: it resolves references within this scene and carries the
    // folder for asset fields.
    SceneFieldContext context(scene_);
    context.assetFolder = assetFolder_;
    for (const PendingFields& p : pending_) {
      for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        // The lookup starts from the component's own type, the same one WriteComponent asks when
        // it picks which entry of a redeclared field to save.
        const FieldInfo* field = p.type->FindField(it.key());
        if (!field) return Fail(p.where + ", field " + Quoted(it.key()), "unknown field");
        FieldError e;
        if (!field->Read(*p.component, it.value(), context, e)) {
          e.In(field->name);
          return Fail(p.where + ", field " + Quoted(e.where), e.message);
        }
      }
    }
    return true;
  }

  std::string source_;
  Scene& scene_;
  std::string assetFolder_;
  std::vector<PendingFields> pending_;
  std::string error_;
};

// Either flag alone is enough to leave something out. DontSave (52 = 4 + 16 + 32) and
// HideAndDontSave (61 = 1 + 4 + 8 + 16 + 32) contain both bits and so are covered as well. Used
// for objects and for components.
bool IsSaved(const Object& o) {
  return !o.IsDestroying() && !HasFlag(o.hideFlags, HideFlags::DontSaveInEditor) &&
         !HasFlag(o.hideFlags, HideFlags::DontSaveInBuild);
}

// Writes references only to saved objects of the scene, and notes paths that
// several saved objects share (such a reference would not load back).
class SceneWriteContext : public FieldContext {
 public:
  // Paths and counts are taken once, up front, so that a reference to an object written later can
  // already be judged. They are not refreshed: the hierarchy and names must stay the same while
  // this context is in use.
  explicit SceneWriteContext(const Scene& scene) {
    for (SceneObject* root : scene.GetRootObjects()) Collect(*root);
  }
  // False means that the target is not saved. A path held by several saved objects is still
  // returned, but noted in problem: with two saved objects at "Car/Wheel" the count is 2, and a
  // reference to either one reports it. Only the first such case is kept. Shared paths that
  // nothing refers to are no problem.
  bool PathOf(const SceneObject& target, std::string& path) const override {
    auto it = saved_.find(&target);
    if (it == saved_.end()) return false;
    path = it->second;
    if (counts_.at(path) > 1 && problem.empty())
      problem = "a reference names " + Quoted(path) + ", which " + std::to_string(counts_.at(path)) +
                " saved objects share; rename them to make the path unique";
    return true;
  }
  bool IsSavedObject(const SceneObject& o) const { return saved_.count(&o) != 0; }
  mutable std::string problem;

 private:
  void Collect(const SceneObject& o) {
    // Returning here skips the descendants too, so an object under an unsaved parent is unsaved
    // whatever its own flags say. Unsaved objects also do not count towards shared paths.
    if (!IsSaved(o)) return;
    std::string path = ObjectPath(o);
    saved_[&o] = path;
    ++counts_[path];
    for (Transform* child : o.transform().children()) Collect(child->sceneObject());
  }
  std::unordered_map<const SceneObject*, std::string> saved_;
  std::unordered_map<std::string, int> counts_;
};

// Only components that load back as the same class are saved.
bool IsSavable(const Component& c) {
  // The reader finds a type by name alone, so the name has to lead back to this very registration.
  // Comparing addresses catches a name that finds nothing or finds another type.
  return TypeRegistry::Instance().Find(c.Type().name) == &c.Type() && HasOwnRegistration(c);
}

Json WriteComponent(const Component& c, const SceneWriteContext& context) {
  const ComponentType& type = c.Type();
  Json out = Json::object();
  out["type"] = type.name;
  // Left out when true, because the reader only acts on an explicit false.
  if (!c.enabled()) out["enabled"] = false;
  // Base fields first; a field a derived type redeclares is written once.
  std::vector<const ComponentType*> chain;
  // Collected from the component's type up to its base, then walked backwards below to get the
  // base first.
  for (const ComponentType* t = &type; t; t = t->base) chain.push_back(t);
  Json fields = Json::object();
  // A redeclared field appears in several types of the chain under one name. The address test lets
  // through only the entry that FindField returns for the full type, which is the one ReadFields
  // will set.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const FieldInfo& f : (*it)->fields)
      if (type.FindField(f.name) == &f) fields[f.name] = f.Write(c, context);
  if (!fields.empty()) out["fields"] = std::move(fields);
  return out;
}

// Writes an object and its saved descendants. Values equal to the defaults tested here are left
// out, and the reader does not touch what has no key, so a plain object comes out as little more
// than its name.
Json WriteObject(const SceneObject& o, const SceneWriteContext& context) {
  Json out = Json::object();
  out["name"] = o.name;
  if (o.tag != "Untagged") out["tag"] = o.tag;
  if (o.layer != 0) {
    std::string layerName = LayerMask::LayerToName(o.layer);
    // The name is used only if it leads back to the same index. If layers 8 and 9 share a name and
    // NameToLayer gives 8, an object on layer 9 is written with the number 9. An unnamed layer is
    // written as a number too.
    if (!layerName.empty() && LayerMask::NameToLayer(layerName) == o.layer)
      out["layer"] = layerName;
    else
      out["layer"] = o.layer;
  }
  if (!o.activeSelf()) out["active"] = false;
  const Transform& t = o.transform();
  Vec3 p = t.localPosition();
  Quat q = t.localRotation();
  Vec3 s = t.localScale();
  if (p != Vec3::zero()) out["position"] = FieldTraits<Vec3>::Write(p, context);
  // The rotation is saved as a quaternion and not as "euler", so the stored value needs no
  // conversion in either direction.
  if (q != Quat::identity()) out["rotation"] = FieldTraits<Quat>::Write(q, context);
  if (s != Vec3::one()) out["scale"] = FieldTraits<Vec3>::Write(s, context);
  Json components = Json::array();
  // Components marked as unsaved or being destroyed are dropped silently; one that should be saved
  // but cannot be loaded back leaves a warning in the log.
  for (auto& c : o.components()) {
    if (!IsSaved(*c)) continue;
    if (!IsSavable(*c)) {
      Log::Warning("Saving scene: a component on \"" + ObjectPath(o) + "\" (registered as \"" + c->Type().name +
                   "\") has no registered type of its own and is not saved");
      continue;
    }
    components.push_back(WriteComponent(*c, context));
  }
  if (!components.empty()) out["components"] = std::move(components);
  Json children = Json::array();
  // The context decides here, not the flags again, so the written tree matches the set of objects
  // that references may name.
  for (Transform* child : t.children())
    if (context.IsSavedObject(child->sceneObject())) children.push_back(WriteObject(child->sceneObject(), context));
  if (!children.empty()) out["children"] = std::move(children);
  return out;
}

// Scene-file layout: objects and lists of objects one entry per line, short
// values (vectors, matrices, references) on a single line.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Puts a value on one line with a space after each comma and colon, for example {"ref":
// "Car/Wheel"}. Keys pass through Dump as JSON strings, which gives them quotes and escapes.
std::string Inline(const Json& j) {
  if (j.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + Inline(j[i]);
    return out + "]";
  }
  if (j.is_object()) {
    std::string out = "{";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it, first = false)
      out += (first ? "" : ", ") + Dump(Json(it.key())) + ": " + Inline(it.value());
    return out + "}";
  }
  // Dump uses the replace handler: invalid UTF-8 in a name becomes a replacement character, where
  // the default handler would throw.
  return Dump(j);
}

// Decides the layout for Pretty. An array that directly holds an object is refused however short
// it is, and so is anything containing such an array. An object inside an object may stay inline.
// The limit of 80 covers the value's own text, without its key or indentation: [0, 1, 0] counts 9.
bool FitsOnOneLine(const Json& j, std::size_t& length) {
  if (!j.is_structured()) return true;
  for (const Json& e : j) {
    if (j.is_array() && e.is_object()) return false;  // lists of records or objects get a line each
    if (e.is_structured() && !FitsOnOneLine(e, length)) return false;
  }
  length = Inline(j).size();
  return length <= 80;
}

// Appends to out at the current position, so the caller must already have written the indentation
// and key. The indent is that of the line the value starts on: entries go two spaces deeper and
// the closing bracket returns to it.
void Pretty(const Json& j, int indent, std::string& out) {
  std::size_t length = 0;
  // The test for empty comes first so that empty arrays and objects print as [] and {} instead of
  // being spread over lines.
  if (!j.is_structured() || j.empty() || FitsOnOneLine(j, length)) {
    out += Inline(j);
    return;
  }
  std::string pad(std::size_t(indent + 2), ' ');
  bool first = true;
  out += j.is_array() ? "[\n" : "{\n";
  for (auto it = j.begin(); it != j.end(); ++it, first = false) {
    out += (first ? "" : ",\n") + pad;
    // Only objects have keys; asking an array iterator for one throws.
    if (j.is_object()) out += Dump(Json(it.key())) + ": ";
    Pretty(it.value(), indent + 2, out);
  }
  out += "\n" + std::string(std::size_t(indent), ' ') + (j.is_array() ? "]" : "}");
}

}  // namespace

std::unique_ptr<Scene> ReadSceneJson(const std::string& text, const std::string& sourceName, std::string name,
                                     int buildIndex, std::string& error, const std::string& assetFolder) {
  error.clear();
  Json doc;
  std::string parseError;
  if (!ParseStrictJson(text, doc, parseError, kMaxDepth)) {
    error = EscapeControls(sourceName + ": " + parseError);
    return nullptr;
  }
  auto scene = std::make_unique<Scene>(std::move(name), buildIndex);
  // The reader borrows the scene and, during Read, the document. Both are declared before it and
  // so outlive it.
  SceneReader reader(sourceName, *scene, assetFolder);
  if (!reader.Read(doc)) {
    // Names and keys come from the file: one line, no terminal controls.
    error = EscapeControls(reader.error());
    return nullptr;  // the partly built, dormant scene goes with it
  }
  return scene;
}

std::unique_ptr<Scene> ReadSceneFile(const std::string& path, std::string name, int buildIndex, std::string& error) {
  error.clear();
  std::string text;
  if (TextFileResult read = ReadTextFile(path, kMaxFileBytes, text); !read) {
    // A missing file is worded differently from one that exists but was refused, for instance for
    // its size.
    const char* what = read.status == TextFileStatus::Missing ? "cannot open the file: " : "cannot load the file: ";
    error = EscapeControls(path + ": " + what + read.problem);
    return nullptr;
  }
  // For "assets/scenes/a.scene.json" the asset folder is "assets/scenes".
  auto scene = ReadSceneJson(text, path, std::move(name), buildIndex, error,
                             std::filesystem::path(path).parent_path().string());
  // Set only on success. WriteSceneJson later takes the asset folder from this path.
  if (scene) scene->path = path;
  return scene;
}

namespace {
// Declared ahead because the public function below calls it before its definition.
std::string WriteSceneJsonIn(const Scene& scene, const std::string& assetFolder, std::string& error);
}

std::string WriteSceneJson(const Scene& scene, std::string& error) {
  // A scene built in code has an empty path, which gives an empty asset folder.
  return WriteSceneJsonIn(scene, std::filesystem::path(scene.path).parent_path().string(), error);
}

namespace {
// Shared by the string and file writers, which differ in the asset folder they pass. Text is
// returned even when error is set, and the caller decides whether that is acceptable.
std::string WriteSceneJsonIn(const Scene& scene, const std::string& assetFolder, std::string& error) {
  error.clear();
  SceneWriteContext context(scene);
  context.assetFolder = assetFolder;
  Json objects = Json::array();
  for (SceneObject* root : scene.GetRootObjects())
    if (context.IsSavedObject(*root)) objects.push_back(WriteObject(*root, context));
  Json doc = Json::object();
  doc["objects"] = std::move(objects);
  // Has to be read after the objects are written, because PathOf fills in the problem while fields
  // are being saved.
  error = context.problem;
  std::string text;
  Pretty(doc, 0, text);
  return text + "\n";
}
}  // namespace

// For callers that want the text whatever happens: a shared path in a reference goes unreported
// here.
std::string WriteSceneJson(const Scene& scene) {
  std::string ignored;
  return WriteSceneJson(scene, ignored);
}

bool WriteSceneFile(const Scene& scene, const std::string& path, std::string& error) {
  std::string problem;
  // Uses the folder of the target, not of scene.path, so asset fields are written relative to
  // where the file will be. The scene's own path stays as it was.
  std::string text = WriteSceneJsonIn(scene, std::filesystem::path(path).parent_path().string(), problem);
  if (!problem.empty()) {
    error = path + ": not saved: " + problem;
    return false;
  }
  // Written beside the target and renamed over it, so a failed write never
  // leaves half a scene behind.
  std::string temp = path + ".tmp";
  {
    // Binary mode keeps the newlines as produced on every platform. The enclosing block closes the
    // stream before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // The flush is part of the test so that buffered data that fails to reach the file, as on a
    // full disk, is noticed before the target is replaced.
    if (!out || !out.write(text.data(), std::streamsize(text.size())) || !out.flush()) {
      error = path + ": cannot write " + temp;
      std::remove(temp.c_str());
      return false;
    }
  }
  // Both names are in the same folder, so the rename does not cross file systems. If it fails, the
  // temporary file is removed.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": cannot replace the file";
    std::remove(temp.c_str());
    return false;
  }
  error.clear();
  return true;
}

}  // namespace host
